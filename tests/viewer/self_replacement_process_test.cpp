// The built viewer replacing a running book: the copy named Temp0A0.exe
// waits until the book's process has ended, puts itself in the book's place
// with the book's permission bits, restarts it, and the restarted book
// removes the copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "startup/self_replacement.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_test_support.h"

namespace onebook::viewer {
namespace {

using testing::PumpUntil;

TEST(ViewerProcess, CopyReplacesARunningBookAndTheRestartedBookRemovesTheCopy) {
  testing::TemporaryFolder folder, home, runtime;
  std::string book = folder.path() + "/book";
  std::string copy = folder.path() + "/Temp0A0.exe";
  // The book still open: a process running from its file until the test
  // ends it.
  std::filesystem::copy_file("/bin/sleep", book);
  ASSERT_EQ(chmod(book.c_str(), 0550), 0);
  std::string old_book = platform::ReadWholeFile(book);
  pid_t running = fork();
  ASSERT_GE(running, 0);
  if (running == 0) {
    execl(book.c_str(), book.c_str(), "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(PumpUntil([&] { return startup::ProcessRunsFrom(book); }, 5));

  std::string new_book = testing::ViewerBook({{"XSE1.MRVC", "[cSettings]\r\nDATA=0\r\nhome=index.htm\r\n"},
                                              {"INDEX.HTM", "<title>t</title>new edition"}});
  testing::WriteTestFile(copy, new_book);
  ASSERT_EQ(chmod(copy.c_str(), 0700), 0);
  std::string command = "cd / && HOME=" + home.path() + " XDG_RUNTIME_DIR=" + runtime.path() +
                        " ONEBOOK_QUIT_AFTER_FIRST_PAGE=1 exec timeout 20 " + copy + " " + book + " >/dev/null 2>&1";
  pid_t replacing = fork();
  ASSERT_GE(replacing, 0);
  if (replacing == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the book's process runs, the copy waits and the book stays as it
  // was; the pause only gives a copy that did not wait the time to show it.
  ASSERT_TRUE(PumpUntil([&] { return startup::ProcessRunsFrom(copy); }, 5));
  testing::Settle(0.3);
  EXPECT_EQ(platform::ReadWholeFile(book), old_book);
  ASSERT_EQ(kill(running, SIGTERM), 0);
  int running_status = 0;
  ASSERT_EQ(waitpid(running, &running_status, 0), running);
  int status = 0;
  ASSERT_EQ(waitpid(replacing, &status, 0), replacing);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(platform::ReadWholeFile(book), new_book);
  struct stat info {};
  ASSERT_EQ(stat(book.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  // The restarted book removes the copy, shows its page and (asked to by
  // the environment) closes.
  EXPECT_TRUE(PumpUntil([&] { return !std::filesystem::exists(copy); }, 20));
  EXPECT_TRUE(PumpUntil([&] { return !startup::ProcessRunsFrom(book); }, 20));
  EXPECT_EQ(std::filesystem::directory_iterator(folder.path())->path(), book);
}

}  // namespace
}  // namespace onebook::viewer
