// The self-replacement start: the copy waits (within a bound) until no
// process runs from the target, puts its bytes there in one rename with the
// target's permission bits, restarts it with "deltemp"; that start removes
// the copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <stdexcept>

#include "startup/self_replacement.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"

namespace onebook::startup {
namespace {

using namespace std::chrono_literals;
using testing::TemporaryFolder;

// A program file of the test's own (a copy of sleep) and a child running
// from it, as a book still open would.
struct RunningTarget {
  RunningTarget(const std::string& path, const char* seconds) {
    std::filesystem::copy_file("/bin/sleep", path);
    chmod(path.c_str(), 0555);
    child = fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) {
      execl(path.c_str(), path.c_str(), seconds, static_cast<char*>(nullptr));
      _exit(127);
    }
    // Running from the file once exec has happened.
    for (int i = 0; i < 500 && !ProcessRunsFrom(path); ++i) usleep(2000);
  }
  ~RunningTarget() {
    // Only a child of ours: kill() with -1 or 0 would reach far more.
    if (child <= 0) return;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  pid_t child = -1;
};

struct Started {
  std::vector<std::pair<std::string, std::string>> calls;
  SelfReplacementOptions Options(std::chrono::milliseconds wait_limit = 10s) {
    SelfReplacementOptions options;
    options.wait_limit = wait_limit;
    options.start_program = [this](const std::string& program, const std::string& argument) {
      calls.emplace_back(program, argument);
    };
    return options;
  }
};

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SelfReplacement, CopyNameIsRecognisedInAnyLetterCase) {
  for (const char* name : {"temp0a0.exe", "Temp0A0.exe", "TEMP0A0.EXE"}) EXPECT_TRUE(IsReplacementCopyName(name));
  for (const char* name : {"temp0a0", "temp0a0.exe.bak", "xtemp0a0.exe", "temp0a0.ex", ""})
    EXPECT_FALSE(IsReplacementCopyName(name)) << name;
}

TEST(SelfReplacement, TargetIsReplacedOnlyOnceNoProcessRunsFromIt) {
  TemporaryFolder folder;
  std::string target = folder.path() + "/book";
  RunningTarget running(target, "60");
  ASSERT_TRUE(ProcessRunsFrom(target));
  const std::string old_bytes = platform::ReadWholeFile(target);
  Started started;
  auto replaced = std::async(std::launch::async, [&] { ReplaceProgramFile(target, "the copy's bytes", started.Options()); });
  // While the process runs, the target stays as it was; the pause only
  // gives a replacement that did not wait the time to show it.
  EXPECT_EQ(replaced.wait_for(300ms), std::future_status::timeout);
  EXPECT_EQ(platform::ReadWholeFile(target), old_bytes);
  kill(running.child, SIGTERM);
  waitpid(running.child, nullptr, 0);
  running.child = -1;
  replaced.get();

  EXPECT_EQ(platform::ReadWholeFile(target), "the copy's bytes");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);  // read-only no more, otherwise as it was
  EXPECT_EQ(started.calls, (std::vector<std::pair<std::string, std::string>>{{target, "deltemp"}}));
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"book"});
}

TEST(SelfReplacement, GivesUpAtTheLimitAndChangesNothing) {
  TemporaryFolder folder;
  std::string target = folder.path() + "/book";
  RunningTarget running(target, "30");
  std::string before = platform::ReadWholeFile(target);
  Started started;
  try {
    ReplaceProgramFile(target, "new", started.Options(200ms));
    ADD_FAILURE() << "no error";
  } catch (const platform::FileError& error) {
    EXPECT_NE(std::string(error.what()).find("still running"), std::string::npos) << error.what();
  }
  EXPECT_EQ(platform::ReadWholeFile(target), before);
  EXPECT_TRUE(started.calls.empty());
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"book"});

  // Nothing to replace: missing, not named, or not a plain file.
  std::filesystem::create_symlink(target, folder.path() + "/link");
  for (const std::string& bad : {folder.path() + "/missing", std::string(), folder.path() + "/link"})
    EXPECT_THROW(ReplaceProgramFile(bad, "new", started.Options(200ms)), platform::FileError) << bad;
  EXPECT_TRUE(started.calls.empty());
  EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"book", "link"}));
}

TEST(SelfReplacement, CleanUpRemovesEveryCopyButTheProgramItself) {
  TemporaryFolder folder;
  for (const char* name : {"temp0a0.exe", "TEMP0A0.EXE", "Temp0a0.Exe", "other.exe"})
    testing::WriteTestFile(folder.path() + "/" + name, "x");
  std::filesystem::create_directory(folder.path() + "/temp0A0.exe");  // a folder is no copy
  EXPECT_TRUE(RemoveReplacementCopies(folder.path(), folder.path() + "/Temp0a0.Exe", {}));
  EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"Temp0a0.Exe", "other.exe", "temp0A0.exe"}));
}

TEST(SelfReplacement, CheckRunsTheModeTheNameAndArgumentAsk) {
  TemporaryFolder folder;
  auto old_folder = std::filesystem::current_path();
  std::string copy = folder.path() + "/Temp0A0.exe";
  std::string book = folder.path() + "/book";
  testing::WriteTestFile(copy, "copy");
  testing::WriteTestFile(book, "old book");
  chmod(book.c_str(), 0750);
  Started started;

  // An ordinary start only moves into the program's folder; "DELTEMP" in
  // capitals is not the clean-up argument.
  SelfReplacementOutcome ordinary = RunSelfReplacementCheck(book, "DELTEMP", started.Options());
  EXPECT_FALSE(ordinary.end_program);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder.path()));
  EXPECT_TRUE(std::filesystem::exists(copy));

  // The copy replaces the book named relative to its folder, then ends.
  std::filesystem::current_path("/");
  SelfReplacementOutcome replaced = RunSelfReplacementCheck(copy, "book", started.Options());
  EXPECT_TRUE(replaced.end_program);
  EXPECT_EQ(replaced.message, "");
  EXPECT_EQ(platform::ReadWholeFile(book), "copy");
  struct stat info {};
  ASSERT_EQ(stat(book.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_EQ(started.calls, (std::vector<std::pair<std::string, std::string>>{{"book", "deltemp"}}));

  // The restarted book removes the copy and goes on.
  SelfReplacementOutcome restarted = RunSelfReplacementCheck(book, "deltemp", started.Options());
  EXPECT_FALSE(restarted.end_program);
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"book"});

  // A copy with nothing to replace says so and ends, changing nothing.
  testing::WriteTestFile(copy, "copy");
  SelfReplacementOutcome failed = RunSelfReplacementCheck(copy, "", started.Options());
  EXPECT_TRUE(failed.end_program);
  EXPECT_FALSE(failed.message.empty());
  EXPECT_EQ(started.calls.size(), 1u);
  std::filesystem::current_path(old_folder);
}

}  // namespace
}  // namespace onebook::startup
