// A book started where no window can open: one line that names the
// variable a display comes from and --serve, and status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "platform/file_system.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_test_support.h"

namespace onebook::viewer {
namespace {

// Runs the built book as a real process, once for each environment below, and checks both its exit
// status and everything it wrote to stderr.
TEST(ViewerProcess, WithoutADisplaySaysWhichVariableItNeeds) {
  testing::TemporaryFolder folder;
  const std::string book = folder.path() + "/book";
  testing::WriteTestFile(book, testing::ViewerBook({{"INDEX.HTM", "page"}}));
  ASSERT_EQ(chmod(book.c_str(), 0700), 0);
  // `environment` goes unquoted into the shell command, so it splits into arguments of env: `-u
  // NAME` removes a variable, `NAME=` leaves it empty. The `-u` options must come before the
  // assignments.
  struct Case {
    const char* environment;
    const char* line;
  } cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY",
       "eBook: no display to show the book on: DISPLAY (or WAYLAND_DISPLAY) is not set"},
      {"DISPLAY= WAYLAND_DISPLAY=", "eBook: no display to show the book on: DISPLAY (or WAYLAND_DISPLAY) is not set"},
      {"-u WAYLAND_DISPLAY DISPLAY=:4711", "eBook: cannot open the display \":4711\" that DISPLAY names"},
      {"-u DISPLAY WAYLAND_DISPLAY=onebook-nowhere",
       "eBook: cannot open the Wayland display \"onebook-nowhere\" that WAYLAND_DISPLAY names"},
  };
  for (const Case& c : cases) {
    const std::string err = folder.path() + "/err";
    // A Wayland display name is looked up in XDG_RUNTIME_DIR, here the temporary folder, which
    // holds no such socket. A book that hangs is ended by timeout with status 124, failing the
    // check for 1.
    std::string command = std::string("env ") + c.environment + " HOME=" + folder.path() +
                          " XDG_RUNTIME_DIR=" + folder.path() + " timeout 20 " + book +
                          " >/dev/null 2>" + err;
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.environment << ": " << status;
    // Compares the whole file, so one extra warning line fails too.
    EXPECT_EQ(platform::ReadWholeFile(err),
              std::string(c.line) + " (start the book with --serve to read it in a web browser)\n")
        << c.environment;
  }
}

}  // namespace
}  // namespace onebook::viewer
