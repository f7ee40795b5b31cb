// The built viewer as a process: asked to end by a signal in whatever state
// it is in, it ends at once and cleans up as a normal close does; it leaves
// nothing in the user's cache or data folders; a book's pictures stay
// within their budget of memory; its image lets every name be built.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "archive/book_image.h"
#include "archive/book_writer.h"
#include "platform/file_system.h"
#include "platform/user_store.h"
#include "tests/bitmap_fixture.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_test_support.h"

extern char** environ;

namespace onebook::viewer {
namespace {

using Clock = std::chrono::steady_clock;

bool IsEmptyFolder(const std::string& folder) {
  return !std::filesystem::exists(folder) || std::filesystem::is_empty(folder);
}

// One run of a book file, with a home, a temporary, a configuration, a
// cache and a data folder of its own.
class BookRun {
 public:
  explicit BookRun(const std::string& book_bytes) {
    book_ = folders_.path() + "/book";
    testing::WriteTestFile(book_, book_bytes);
    std::filesystem::permissions(book_, std::filesystem::perms::owner_all);
    for (const char* folder : {"/home", "/tmp", "/config", "/cache", "/data"})
      std::filesystem::create_directories(folders_.path() + folder);
    std::map<std::string, std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      std::string text = *variable;
      environment[text.substr(0, text.find('='))] = text;
    }
    for (const auto& [name, folder] : std::map<std::string, std::string>{
             {"HOME", "/home"}, {"TMPDIR", "/tmp"}, {"XDG_CONFIG_HOME", "/config"},
             {"XDG_CACHE_HOME", "/cache"}, {"XDG_DATA_HOME", "/data"}})
      environment[name] = name + "=" + folders_.path() + folder;
    environment.erase("ONEBOOK_QUIT_AFTER_FIRST_PAGE");
    for (const auto& [name, text] : environment) environment_.push_back(text);
    std::vector<char*> envp;
    for (std::string& text : environment_) envp.push_back(text.data());
    envp.push_back(nullptr);
    char* argv[] = {book_.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, book_.c_str(), &quiet, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&quiet);
  }
  ~BookRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::string folder(const char* name) const { return folders_.path() + "/" + name; }
  std::optional<std::string> Bookmark() const {
    return platform::UserStore(folder("config") + "/onebook/bookmarks").Read("Software\\MORVEL eBook", "Ending", "bookmark");
  }
  // The viewer's peak memory so far, in MB (read while it runs).
  long PeakMb() {
    peak_kb_ = std::max(peak_kb_, testing::PeakMemoryKb(pid_));
    return peak_kb_ / 1024;
  }
  // The peak once it has stopped growing: the same over a second of
  // samples, or whatever it is after `limit` seconds.
  long SettledPeakMb(double limit) {
    auto deadline = Clock::now() + std::chrono::duration<double>(limit);
    PeakMb();
    for (int unchanged = 0; unchanged < 10 && Clock::now() < deadline;) {
      long before = peak_kb_;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      PeakMb();
      unchanged = peak_kb_ == before ? unchanged + 1 : 0;
    }
    return PeakMb();
  }
  // Whether one of the viewer's message boxes is on the screen.
  bool ShowsMessageBox() const {
    std::vector<testing::ProcessWindow> windows = testing::WindowsShownBy(pid_);
    return std::any_of(windows.begin(), windows.end(), [](const testing::ProcessWindow& window) { return window.dialog; });
  }
  // Whether the viewer's main window shows a pixel of this colour.
  bool ShowsColour(int red, int green, int blue) const {
    for (const testing::ProcessWindow& window : testing::WindowsShownBy(pid_))
      if (!window.dialog &&
          testing::CountPixels(testing::ScreenPixels(window.x, window.y, window.width, window.height), red, green, blue) > 0)
        return true;
    return false;
  }
  // Sends `signal_number`; the seconds until the process has ended, or a
  // negative number when it has not ended within `limit`.
  double EndWith(int signal_number, double limit) {
    PeakMb();
    kill(pid_, signal_number);
    auto sent = Clock::now();
    while (waitpid(pid_, &status_, WNOHANG) == 0) {
      if (Clock::now() - sent > std::chrono::duration<double>(limit)) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ended_ = true;
    return std::chrono::duration<double>(Clock::now() - sent).count();
  }
  int status() const { return status_; }

 private:
  testing::TemporaryFolder folders_;
  std::string book_;
  std::vector<std::string> environment_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  long peak_kb_ = 0;
};

std::string BookFile(const std::string& settings, std::vector<std::pair<std::string, std::string>> entries) {
  entries.insert(entries.begin(),
                 {"XSE1.MRVC", "[cSettings]\r\nhome=index.htm\r\n" + settings + "[cInfo]\r\ntitle=Ending\r\n"});
  return testing::ViewerBook(entries);
}

// Whatever the viewer is doing, a signal ends it within a second, as the
// reader closing it would: bookmark stored, book folder and the run's own
// folder removed, nothing under the user's cache or data folders.
TEST(ViewerEnding, ASignalEndsItAtOnceInEveryStateWithTheCleanUpOfAClose) {
  struct Case {
    const char* state;
    int signal_number;
    std::string book;
    std::function<bool(BookRun&)> reached;
    const char* bookmark_holds;  // empty: no page was shown, the empty address is stored
  } cases[] = {
      {"the close message open, book folder in use", SIGTERM,
       BookFile("DATA=000000000000000001\r\n[cEve]\r\nbookmark=1\r\nclose=Goodbye\r\n",
                {{"INDEX.HTM", "<script>setTimeout(() => location.href = '5.htm', 300)</script>"},
                 {"5.HTM", "<script>setTimeout(() => location.href = '#DO#EXIT#', 500)</script>"}}),
       [](BookRun& run) {
         return run.Bookmark().value_or("").find("5.HTM") != std::string::npos && run.ShowsMessageBox();
       },
       "5.HTM"},
      {"the start message open", SIGHUP,
       BookFile("DATA=000000000000000000\r\n[cEve]\r\nbookmark=1\r\nstart=Hello\r\n", {{"INDEX.HTM", "home"}}),
       [](BookRun& run) { return !IsEmptyFolder(run.folder("tmp")) && run.ShowsMessageBox(); }, ""},
      {"a page shown", SIGINT,
       BookFile("DATA=000000000000000000\r\n[cEve]\r\nbookmark=1\r\n",
                {{"INDEX.HTM", "<body style='background: rgb(0, 160, 96)'>home</body>"}}),
       [](BookRun& run) { return run.ShowsColour(0, 160, 96); }, "http://ebook/index.htm"},
  };
  for (Case& c : cases) {
    BookRun run(c.book);
    ASSERT_TRUE(testing::PumpUntil([&] { return c.reached(run); }, 20)) << c.state;
    double seconds = run.EndWith(c.signal_number, 5);
    std::cerr << c.state << ": ended " << seconds << " s after the signal\n";
    ASSERT_GE(seconds, 0) << c.state;
    EXPECT_LT(seconds, 1.0) << c.state;
    EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 0) << c.state << ": " << run.status();
    EXPECT_TRUE(IsEmptyFolder(run.folder("tmp"))) << c.state;
    EXPECT_TRUE(IsEmptyFolder(run.folder("cache"))) << c.state;
    EXPECT_TRUE(IsEmptyFolder(run.folder("data"))) << c.state;
    if (*c.bookmark_holds == '\0')
      EXPECT_EQ(run.Bookmark().value_or("none"), "") << c.state;
    else
      EXPECT_NE(run.Bookmark().value_or("").find(c.bookmark_holds), std::string::npos) << c.state;
  }
}

// Twelve pictures of 4096 x 4096 in 800 bytes of book: once the logo and
// the first button have taken the book's pixels, the next is refused with
// a message, before it is decoded.
TEST(ViewerEnding, PicturesStayWithinTheBooksBudgetOfPixels) {
  std::vector<std::pair<std::string, std::string>> entries = {{"INDEX.HTM", "home"},
                                                             {"LOGO.MRVC", testing::RunLengthBitmap(4096, 4096)}};
  for (int button = 1; button <= 10; ++button)
    entries.emplace_back("B" + std::to_string(button) + ".MRVC", testing::RunLengthBitmap(4096, 4096));
  BookRun run(BookFile("DATA=111111111100000100\r\n", entries));
  // The message box waits for the reader; the memory has peaked by then.
  ASSERT_TRUE(testing::PumpUntil([&] { return run.ShowsMessageBox(); }, 20));
  long peak = run.SettledPeakMb(10);
  std::cerr << "peak with twelve large pictures: " << peak << " MB\n";
  EXPECT_LT(peak, 600);
  EXPECT_GE(run.EndWith(SIGTERM, 5), 0);
}

// The viewer's own image holds the start marker once and the end marker
// only where no name can follow it: a source file named "h" builds.
TEST(ViewerImage, EveryNameCanBeBuiltAroundIt) {
  std::string viewer = platform::ReadWholeFile(ONEBOOK_VIEWER);
  EXPECT_EQ(archive::CountStartMarkers(viewer), 1u);
  EXPECT_EQ(archive::FindEndMarkerBeforeName(viewer), std::string::npos);
  testing::TemporaryFolder folder;
  testing::WriteTestFile(folder.path() + "/src/h", "the letter h");
  std::string command = std::string(ONEBOOK_TOOL) + " build " + folder.path() + "/src -o " + folder.path() +
                        "/book --viewer " + ONEBOOK_VIEWER + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(archive::BookImage::Open(folder.path() + "/book").FindEntry("h"), "the letter h");
}

}  // namespace
}  // namespace onebook::viewer
