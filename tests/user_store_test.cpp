// The per-user store behind the bookmark: any bytes round-trip, nothing in
// a key can move the file, a failed write leaves the old file whole, and
// processes writing at once all keep their values.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/file_system.h"
#include "platform/user_store.h"
#include "tests/support/test_support.h"

namespace onebook::platform {
namespace {

using testing::TemporaryFolder;

// The directory iterator gives entries in no fixed order, so the names are sorted to let tests
// compare them with a literal list.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UserStore, AnyBytesRoundTripAndNoneMoveTheFile) {
  TemporaryFolder config;
  UserStore store(config.path() + "/onebook/bookmarks");
  // The first entry needs an explicit length, or it would end at its embedded NUL; 37 also takes
  // in the literal's own terminator, so the string ends with a NUL too.
  const std::string odd[] = {
      std::string("tab\there, new\nline, return\r, nul\0end", 37),
      "percent % and %41 and %",
      "../../../etc/passwd",
      "/absolute/path",
      "back\\slash\\",
      "\xff\xfe high bytes \x80",
      "",
  };
  // Each section is written seven times under one key, so only the value of the last pass, odd[6]
  // followed by the section, is left to read. Having the section in the value exposes two sections
  // taken for the same key.
  for (const std::string& section : odd)
    for (const std::string& value : odd) store.Write("Software\\MORVEL eBook", section, "bookmark", value + section);
  for (const std::string& section : odd)
    EXPECT_EQ(store.Read("Software\\MORVEL eBook", section, "bookmark"), odd[6] + section) << section;
  store.Write("Software\\MORVEL eBook", "x", std::string("na\nme", 5), std::string("\0", 1));
  EXPECT_EQ(store.Read("Software\\MORVEL eBook", "x", std::string("na\nme", 5)), std::string("\0", 1));
  // Keys match whole: a name without its newline, or only the first part of the key, finds
  // nothing.
  EXPECT_EQ(store.Read("Software\\MORVEL eBook", "x", "name"), std::nullopt);
  EXPECT_EQ(store.Read("Software", "x", std::string("na\nme", 5)), std::nullopt);

  EXPECT_EQ(FolderNames(config.path()), std::vector<std::string>{"onebook"});
  // The lock file stays beside the store after a write; a further name here would be a leftover
  // working file.
  EXPECT_EQ(FolderNames(config.path() + "/onebook"), (std::vector<std::string>{"bookmarks", "bookmarks.lock"}));
  struct stat info {};
  ASSERT_EQ(stat((config.path() + "/onebook").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(store.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(UserStore, AbsentStoreReadsAsNothingAndCreatesNothing) {
  TemporaryFolder config;
  UserStore store(config.path() + "/onebook/bookmarks");
  EXPECT_EQ(store.Read("k", "s", "n"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_empty(config.path()));
}

TEST(UserStore, FailedWriteLeavesTheOldFileWhole) {
  TemporaryFolder config;
  UserStore store(config.path() + "/bookmarks");
  store.Write("k", "book", "bookmark", "old page");
  std::string before = ReadWholeFile(store.path());
  // The replacement holds for later writes until RestoreSystemCalls. EXPECT_THROW catches whatever
  // is thrown, so the restore is reached even when the expectation fails.
  SystemCalls().write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  EXPECT_THROW(store.Write("k", "book", "bookmark", "new page"), FileError);
  RestoreSystemCalls();
  EXPECT_EQ(ReadWholeFile(store.path()), before);
  EXPECT_EQ(FolderNames(config.path()), (std::vector<std::string>{"bookmarks", "bookmarks.lock"}));
}

TEST(UserStore, ProcessesWritingAtOnceAllKeepTheirValues) {
  TemporaryFolder config;
  const std::string path = config.path() + "/onebook/bookmarks";
  constexpr int kProcesses = 6, kWrites = 25;
  std::vector<pid_t> children;
  // Six children store 25 sections each in one file, 150 in all and no two alike: child 3 in round
  // 7 puts "page 7" under "book 3-7". A writer that saved over another's changes would leave some
  // missing.
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      UserStore store(path);
      for (int w = 0; w < kWrites; ++w)
        store.Write("k", "book " + std::to_string(p) + "-" + std::to_string(w), "bookmark", "page " + std::to_string(w));
      // _exit ends the child without running exit handlers or flushing output buffers inherited
      // from the test runner.
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  UserStore store(path);
  for (int p = 0; p < kProcesses; ++p)
    for (int w = 0; w < kWrites; ++w)
      EXPECT_EQ(store.Read("k", "book " + std::to_string(p) + "-" + std::to_string(w), "bookmark"),
                "page " + std::to_string(w));
}

TEST(UserStore, StoreThatCannotBeWrittenThrowsAndLinesNotUnderstoodAreKept) {
  TemporaryFolder config;
  testing::WriteTestFile(config.path() + "/onebook", "a file in the folder's place");
  EXPECT_THROW(UserStore(config.path() + "/onebook/bookmarks").Write("k", "s", "n", "v"), FileError);

  // The note has no tabs and %zz is no hexadecimal escape, so neither line reads as an entry, yet
  // both must survive a write of another key.
  testing::WriteTestFile(config.path() + "/other/bookmarks", "onebook user store 1\nsomeone's note\nbad %zz\tx\ty\tz\n");
  UserStore store(config.path() + "/other/bookmarks");
  store.Write("k", "s", "n", "v");
  std::string text = ReadWholeFile(store.path());
  EXPECT_NE(text.find("someone's note\n"), std::string::npos) << text;
  EXPECT_NE(text.find("bad %zz\tx\ty\tz\n"), std::string::npos) << text;
  EXPECT_EQ(store.Read("k", "s", "n"), "v");
}

TEST(UserStore, LivesUnderTheUsersConfigurationFolder) {
  // Copied into strings because a later setenv may invalidate the pointer getenv returned.
  std::string old_config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/reader", 1);
  setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
  EXPECT_EQ(DefaultUserStorePath(), "/elsewhere/config/onebook/bookmarks");
  for (const char* ignored : {"", "relative/config"}) {
    setenv("XDG_CONFIG_HOME", ignored, 1);
    EXPECT_EQ(DefaultUserStorePath(), "/home/reader/.config/onebook/bookmarks") << ignored;
  }
  setenv("HOME", old_home.c_str(), 1);
  // An empty old value stands for unset as well as set to nothing; the loop above shows that an
  // empty variable falls back to HOME.
  if (old_config.empty()) unsetenv("XDG_CONFIG_HOME");
  else setenv("XDG_CONFIG_HOME", old_config.c_str(), 1);
}

}  // namespace
}  // namespace onebook::platform
