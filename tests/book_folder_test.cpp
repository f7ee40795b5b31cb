// The book folder: a fresh private folder per run, the ordinary entries in
// it, no symbolic link followed on the way in or out, and the bookmark of
// an earlier run's folder carried into the new one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <regex>

#include "archive/book_folder.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"

namespace onebook::archive {
namespace {

using testing::TemporaryFolder;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BookFolder, ExtractsTheOrdinaryEntriesIntoAFreshPrivateFolder) {
  auto book = BookImage::FromBytes(testing::Book({{"XSE1.MRVC", "settings"},
                                                  {"INDEX.HTM", "home"},
                                                  {"IMAGES/PIC.JPG", "picture"},
                                                  {"EMPTY.HTM", ""},
                                                  {"../OUT.HTM", "outside"}}));
  TemporaryFolder temporary;
  mode_t old_mask = umask(0);  // the folder's mode may not depend on it
  std::string base;
  ExtractBook(book, base, temporary.path());
  umask(old_mask);

  std::vector<std::string> created = Names(temporary.path());
  ASSERT_FALSE(created.empty());
  std::string name = created.front();
  EXPECT_TRUE(std::regex_match(name, std::regex("TMP(0|[1-9][0-9]{0,4})-(0|[1-9][0-9]{0,4})"))) << name;
  EXPECT_TRUE(IsBookFolderName(name));
  EXPECT_EQ(base, "file://" + temporary.path() + "/" + name + "/");
  EXPECT_EQ(created, (std::vector<std::string>{name, name + "/IMAGES", name + "/IMAGES/PIC.JPG",
                                               name + "/INDEX.HTM"}));
  struct stat info {};
  ASSERT_EQ(stat((temporary.path() + "/" + name).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(platform::ReadWholeFile(temporary.path() + "/" + name + "/IMAGES/PIC.JPG"), "picture");

  EXPECT_TRUE(DeleteFolder(*FolderPathOfAddress(base)));
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

TEST(BookFolder, NameTakenInAnyFormIsNeverReusedAndNothingGoesThroughALink) {
  // Whatever name is drawn first is already taken by a link to a folder of
  // someone else's; the next draws are taken by a folder and by a file.
  static TemporaryFolder* elsewhere;
  static int calls;
  TemporaryFolder temporary, other;
  elsewhere = &other;
  calls = 0;
  platform::SystemCalls().mkdirat = [](int dir_fd, const char* path, mode_t mode) {
    std::string name = path;
    if (++calls == 1) symlinkat(elsewhere->path().c_str(), dir_fd, path);
    if (calls == 2) mkdirat(dir_fd, path, 0755);
    if (calls == 3) close(openat(dir_fd, path, O_CREAT | O_WRONLY, 0600));
    return mkdirat(dir_fd, path, mode);
  };
  auto book = BookImage::FromBytes(testing::Book({{"INDEX.HTM", "home"}}));
  std::string base;
  ExtractBook(book, base, temporary.path());
  platform::RestoreSystemCalls();
  EXPECT_EQ(calls, 4);
  EXPECT_TRUE(std::filesystem::is_empty(other.path()));
  EXPECT_EQ(Names(temporary.path()).size(), 4u + 1u);  // three squatters, the folder and its page
  EXPECT_TRUE(std::filesystem::exists(*FolderPathOfAddress(base) + "/INDEX.HTM"));
}

TEST(BookFolder, ExtractionErrorLeavesTheFolderNamedForRemoval) {
  std::string image = testing::Book({{"INDEX.HTM", "home"}}) + testing::RawEntry("BAD.HTM", "\x78\x9c\xff\xff");
  auto book = BookImage::FromBytes(image);
  TemporaryFolder temporary;
  std::string base;
  EXPECT_ANY_THROW(ExtractBook(book, base, temporary.path()));
  ASSERT_TRUE(FolderPathOfAddress(base));
  EXPECT_TRUE(DeleteFolder(*FolderPathOfAddress(base)));
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

// Books whose names made book-folder mode write into the parent of its
// folder, write one entry's bytes under another's name, or stop at a name
// too long for the file system. The folder is made two levels down, so that
// a name climbing out lands where it is seen.
TEST(BookFolder, HostileNamesStayInsideAndEachFileHoldsItsOwnEntry) {
  using namespace std::string_literals;
  const std::string too_long = std::string(300, 'L') + ".HTM";
  struct Case {
    const char* what;
    std::string image;
    std::vector<std::pair<std::string, std::string>> files;  // inside the book folder
  } cases[] = {
      {"pieces cut short at a NUL", testing::Book({{"..\0X/..\0X/.PROFILE"s, "evil"}, {"INDEX.HTM", "home"}}),
       {{"INDEX.HTM", "home"}}},
      {"a lower-case twin", testing::Book({{"INDEX.HTM", "home"}, {"index.htm", "own"}}),
       {{"INDEX.HTM", "home"}, {"index.htm", "own"}}},
      {"a name too long, then more", testing::Book({{too_long, "x"}, {"INDEX.HTM", "home"}}),
       {{"INDEX.HTM", "home"}}},
  };
  for (const Case& c : cases) {
    TemporaryFolder outer;
    std::string temporary = outer.path() + "/a/b";
    std::filesystem::create_directories(temporary);
    auto book = BookImage::FromBytes(c.image);
    std::string base;
    EXPECT_NO_THROW(ExtractBook(book, base, temporary)) << c.what;
    std::optional<std::string> folder = FolderPathOfAddress(base);
    ASSERT_TRUE(folder) << c.what;
    std::string inside = folder->substr(outer.path().size() + 1) + "/";
    std::vector<std::string> expected{"a", "a/b", inside.substr(0, inside.size() - 1)};
    for (const auto& [name, bytes] : c.files) {
      expected.push_back(inside + name);
      EXPECT_EQ(platform::ReadWholeFile(*folder + "/" + name), bytes) << c.what;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(outer.path()), expected) << c.what;
  }
}

TEST(DeleteFolder, RemovesEverythingBelowAndFollowsNoLink) {
  TemporaryFolder temporary, outside;
  testing::WriteTestFile(outside.path() + "/precious", "keep");
  std::string folder = temporary.path() + "/TMP1-2";
  testing::WriteTestFile(folder + "/SUB/DEEP/PAGE.HTM", "x");
  std::filesystem::create_directory_symlink(outside.path(), folder + "/SUB/LINK");
  std::filesystem::create_symlink(outside.path() + "/precious", folder + "/FILELINK");
  EXPECT_TRUE(DeleteFolder(folder));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(platform::ReadWholeFile(outside.path() + "/precious"), "keep");

  // Only folders: a link or a file of the name, or nothing, is left alone.
  std::filesystem::create_directory_symlink(outside.path(), folder);
  EXPECT_FALSE(DeleteFolder(folder));
  EXPECT_TRUE(std::filesystem::exists(outside.path() + "/precious"));
  EXPECT_FALSE(DeleteFolder(temporary.path() + "/MISSING"));
}

TEST(BookFolder, AddressesOfFoldersAndTheirPaths) {
  EXPECT_EQ(FolderAddress("/tmp/a b%/TMP1-2"), "file:///tmp/a%20b%25/TMP1-2/");
  EXPECT_EQ(FolderPathOfAddress("file:///tmp/a%20b%25/TMP1-2/"), "/tmp/a b%/TMP1-2");
  EXPECT_EQ(FolderPathOfAddress("http://ebook/"), std::nullopt);
  for (const char* name : {"TMP0-0", "TMP29999-19999", "TMP12345-678"}) EXPECT_TRUE(IsBookFolderName(name)) << name;
  for (const char* name : {"TMP30000-1", "TMP1-20000", "TMP01-2", "TMP1-", "TMP-1", "tmp1-2", "TMP1-2x", "TMP1"})
    EXPECT_FALSE(IsBookFolderName(name)) << name;
}

TEST(BookFolder, BookmarkInAnEarlierFolderMovesToTheCurrentOne) {
  const std::string base = "file:///tmp/TMP5-6/";
  struct Case {
    const char* stored;
    std::string expected;
  } cases[] = {
      {"file:///tmp/TMP1-2/CHAPTERS/A.HTM#x", base + "CHAPTERS/A.HTM#x"},
      {"file:///tmp/TMP5-6/2.HTM", base + "2.HTM"},
      {"file:///tmp/other/TMP1-2/2.HTM", "file:///tmp/other/TMP1-2/2.HTM"},
      {"file:///tmp/TMPX-2/2.HTM", "file:///tmp/TMPX-2/2.HTM"},
      {"file:///home/reader/2.HTM", "file:///home/reader/2.HTM"},
      {"http://ebook/2.HTM", "http://ebook/2.HTM"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MoveIntoBookFolder(c.stored, base), c.expected) << c.stored;
  EXPECT_EQ(MoveIntoBookFolder("http://ebook/2.HTM", "http://ebook/"), "http://ebook/2.HTM");
}

}  // namespace
}  // namespace onebook::archive
