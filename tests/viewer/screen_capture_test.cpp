// The viewer's windows as a person sees them: the whole screen captured from
// outside the process, by xwd as a reader would (under GTK 3; see kWays) and
// by reading the root window, on a display of the test's own, bare, under a
// window manager (openbox) and under a compositing manager (xcompmgr). The
// splash shows its picture above the main window for as long as it is up;
// the About box and the find dialog show what they draw themselves.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/bitmap_fixture.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_test_support.h"

// Xlib last: its macros (None, Bool, Status) would rename what comes after.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace onebook::viewer {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 640, kScreenHeight = 480;
// The splash picture and the page's background: colours no theme uses.
constexpr uint32_t kSplashColour = 0x00A050;
constexpr uint32_t kPageColour = 0xF0C814;
constexpr int kSplashWidth = 120, kSplashHeight = 80;
// The toolbar shows the About button alone, at its left end.
constexpr int kButtonWidth = 48, kButtonHeight = 45;

bool HasProgram(const std::string& name) {
  for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    if (access((folder + name).c_str(), X_OK) == 0) return true;
  return false;
}

void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Polls `done` every 20 ms for up to `seconds`.
bool WaitUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    Wait(0.02);
  }
  return true;
}

// A program started by the test, ended with it.
class Child {
 public:
  // Descriptors open without close-on-exec pass to the program.
  Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<char*> argv, envp;
    std::vector<std::string> args = arguments, env = environment;
    for (std::string& text : args) argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string& text : env) envp.push_back(text.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!WaitUntil([this] { return waitpid(pid_, nullptr, WNOHANG) != 0; }, 3)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A picture of part of the screen, one 0xRRGGBB value a pixel.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool Near(uint32_t a, uint32_t b, int tolerance = 8) {
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

// A pixel's colour through the masks of its visual.
uint32_t Colour(unsigned long pixel, unsigned long red_mask, unsigned long green_mask, unsigned long blue_mask) {
  auto channel = [pixel](unsigned long mask) -> uint32_t {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / top);
  };
  return channel(red_mask) << 16 | channel(green_mask) << 8 | channel(blue_mask);
}

Picture FromImage(XImage* image, const Visual* visual) {
  Picture picture;
  if (image == nullptr) return picture;
  picture.width = image->width;
  picture.height = image->height;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      picture.pixels.push_back(
          Colour(XGetPixel(image, x, y), visual->red_mask, visual->green_mask, visual->blue_mask));
  XDestroyImage(image);
  return picture;
}

uint32_t BigEndian32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// An xwd dump in true or direct colour: its header's 25 big-endian words,
// the window name, the colour entries, then the pixels as XGetImage gave
// them.
Picture FromXwd(const std::string& dump) {
  Picture picture;
  if (dump.size() < 100) return picture;
  auto field = [&](int index) { return BigEndian32(dump, static_cast<size_t>(index) * 4); };
  const uint32_t header_size = field(0), width = field(4), height = field(5), byte_order = field(7);
  const uint32_t bits_per_pixel = field(11), bytes_per_line = field(12);
  const uint32_t red_mask = field(14), green_mask = field(15), blue_mask = field(16), colours = field(19);
  const size_t start = header_size + static_cast<size_t>(colours) * 12;
  if ((bits_per_pixel != 32 && bits_per_pixel != 24) || dump.size() < start + size_t{bytes_per_line} * height)
    return picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  const size_t bytes = bits_per_pixel / 8;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = start + size_t{y} * bytes_per_line + x * bytes;
      unsigned long pixel = 0;
      for (size_t i = 0; i < bytes; ++i) {
        const unsigned long byte = static_cast<unsigned char>(dump[at + i]);
        pixel |= byte_order == LSBFirst ? byte << (8 * i) : byte << (8 * (bytes - 1 - i));
      }
      picture.pixels.push_back(Colour(pixel, red_mask, green_mask, blue_mask));
    }
  return picture;
}

// A window of the viewer where the screen has it.
struct Place {
  Window window = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(const Place& other) const {
    return x <= other.x && y <= other.y && x + width >= other.x + other.width && y + height >= other.y + other.height;
  }
};

// A bare display of the test's own, with the set-up asked for on it.
class OwnScreen {
 public:
  enum class Manager { kNone, kWindowManager, kCompositingManager };

  explicit OwnScreen(Manager manager) {
    for (char** variable = environ; *variable != nullptr; ++variable) {
      std::string text = *variable;
      const std::string name = text.substr(0, text.find('='));
      if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "ONEBOOK_QUIT_AFTER_FIRST_PAGE" &&
          name != "HOME" && name.rfind("XDG_", 0) != 0)
        environment_.push_back(text);
    }
    for (const char* folder : {"home", "tmp", "config", "cache", "data", "runtime"})
      std::filesystem::create_directories(folders_.path() + "/" + folder);
    std::filesystem::permissions(folders_.path() + "/runtime", std::filesystem::perms::owner_all);
    for (const auto& [name, folder] : std::map<std::string, std::string>{{"HOME", "home"},
                                                                         {"TMPDIR", "tmp"},
                                                                         {"XDG_CONFIG_HOME", "config"},
                                                                         {"XDG_CACHE_HOME", "cache"},
                                                                         {"XDG_DATA_HOME", "data"},
                                                                         {"XDG_RUNTIME_DIR", "runtime"}})
      environment_.push_back(name + "=" + folders_.path() + "/" + folder);

    int ready[2];
    if (pipe(ready) != 0) return;
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                             std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) +
                                                 "x24",
                                             "-nolisten", "tcp"},
                    environment_);
    close(ready[1]);
    std::string number;
    pollfd waiting{ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&waiting, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    environment_.push_back("DISPLAY=" + name_);
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) return;
    root_ = DefaultRootWindow(display_);
    if (manager == Manager::kWindowManager) {
      helper_.emplace(std::vector<std::string>{"openbox"}, environment_);
      WaitUntil([this] { return HasProperty(root_, "_NET_SUPPORTING_WM_CHECK"); }, 10);
    } else if (manager == Manager::kCompositingManager) {
      helper_.emplace(std::vector<std::string>{"xcompmgr"}, environment_);
      const Atom selection = XInternAtom(display_, "_NET_WM_CM_S0", False);
      WaitUntil([this, selection] { return XGetSelectionOwner(display_, selection) != 0; }, 10);
    }
  }
  ~OwnScreen() {
    viewer_.reset();
    helper_.reset();
    if (display_ != nullptr) XCloseDisplay(display_);
    server_.reset();
  }

  bool ready() const { return display_ != nullptr; }

  // Starts the book, written to a file, on this screen.
  void Start(const std::string& book_bytes) {
    const std::string book = folders_.path() + "/book";
    testing::WriteTestFile(book, book_bytes);
    std::filesystem::permissions(book, std::filesystem::perms::owner_all);
    viewer_.emplace(std::vector<std::string>{book}, environment_);
  }

  // The viewer's shown window whose window type is `type` and, when given,
  // whose title is `title`; found at any depth, as a window manager puts
  // each one into a frame of its own.
  std::optional<Place> Shown(const char* type, const std::string& title = "") {
    XSync(display_, False);
    return Find(root_, XInternAtom(display_, type, False), title);
  }

  // The whole screen through xwd, as a reader would capture it.
  Picture CaptureWithXwd() {
    XSync(display_, False);
    std::string dump;
    if (FILE* pipe = popen(("xwd -root -silent -display " + name_).c_str(), "r")) {
      char buffer[65536];
      size_t got = 0;
      while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) dump.append(buffer, got);
      pclose(pipe);
    }
    return FromXwd(dump);
  }
  // The whole screen as the root window holds it.
  Picture CaptureRoot() { return CaptureWindow(root_); }
  // What a window draws, read from the window itself.
  Picture CaptureWindow(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return {};
    return FromImage(XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap),
                     attributes.visual);
  }

  // Input as the keyboard and the mouse give it.
  void Click(int x, int y) {
    // The pointer arrives, and the window under it hears of it, before the
    // button goes down, as with a reader's mouse.
    XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }
  void PressWithControl(int x, int y, KeySym key) {
    XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
    const KeyCode control = XKeysymToKeycode(display_, XK_Control_L), code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, control, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XTestFakeKeyEvent(display_, control, False, CurrentTime);
    XSync(display_, False);
  }

 private:
  bool HasProperty(Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1, False,
                                        AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
                     type != 0;
    if (data != nullptr) XFree(data);
    return has;
  }
  std::string Title(Window window) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display_, window, &name) != 0 && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
    return title;
  }
  std::optional<Place> Find(Window window, Atom type, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::optional<Place> found;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) return found;
    for (unsigned int i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
        continue;
      std::vector<unsigned long> owner = testing::WindowProperty(display_, children[i], "_NET_WM_PID", XA_CARDINAL);
      std::vector<unsigned long> types =
          testing::WindowProperty(display_, children[i], "_NET_WM_WINDOW_TYPE", XA_ATOM);
      if (!owner.empty() && viewer_ && owner[0] == static_cast<unsigned long>(viewer_->pid()) && !types.empty() &&
          types[0] == type && (title.empty() || Title(children[i]) == title)) {
        Place place{children[i], 0, 0, attributes.width, attributes.height};
        Window child = 0;
        XTranslateCoordinates(display_, children[i], root_, 0, 0, &place.x, &place.y, &child);
        found = place;
      } else {
        found = Find(children[i], type, title);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  testing::TemporaryFolder folders_;
  std::vector<std::string> environment_;
  std::optional<Child> server_, helper_, viewer_;
  std::string name_;
  Display* display_ = nullptr;
  Window root_ = 0;
};

// How many pixels of `place` on `screen` satisfy `test`, out of all.
double Share(const Picture& screen, const Place& place, const std::function<bool(int x, int y, uint32_t)>& test) {
  int hits = 0, all = 0;
  for (int y = 0; y < place.height; ++y)
    for (int x = 0; x < place.width; ++x) {
      const int sx = place.x + x, sy = place.y + y;
      if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
      ++all;
      hits += test(x, y, screen.At(sx, sy)) ? 1 : 0;
    }
  return all == 0 ? 0 : static_cast<double>(hits) / all;
}

// The share of `place` on `screen` that shows what the window draws.
double ShowsItsOwn(const Picture& screen, const Place& place, const Picture& own) {
  if (own.width != place.width || own.height != place.height) return 0;
  return Share(screen, place, [&own](int x, int y, uint32_t pixel) { return Near(pixel, own.At(x, y)); });
}

std::string BookWithSplash() {
  // Only the About button on the toolbar; no logo; pages served from
  // memory; Ctrl keys reach the viewer.
  const std::string settings =
      "[cSettings]\r\nDATA=0000000100000002000000000000200000\r\nhome=index.htm\r\n"
      "[cEve]\r\nwidth=480\r\nheight=400\r\n"
      "[cTool]\r\nBL8=About\r\nbuttonwidth=" + std::to_string(kButtonWidth) +
      "\r\nbuttonheight=" + std::to_string(kButtonHeight) + "\r\n"
      "[cInfo]\r\ntitle=Screen\r\nauthor=Ann Author\r\nabout=What the book is about.\r\n";
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(kPageColour));
  return testing::ViewerBook(
      {{"XSE1.MRVC", settings},
       {"XSEI.MRVC", "600"},
       {"XSE0.MRVC", testing::SolidBitmap(kSplashWidth, kSplashHeight, (kSplashColour >> 16) & 0xFF,
                                          (kSplashColour >> 8) & 0xFF, kSplashColour & 0xFF)},
       {"INDEX.HTM", std::string("<body style='background: ") + colour + "'>A page with words to find.</body>"}});
}

struct Arrangement {
  const char* name;
  OwnScreen::Manager manager;
  const char* program;  // what the set-up needs besides Xvfb
};

void PrintTo(const Arrangement& arrangement, std::ostream* out) { *out << arrangement.name; }

class ScreenCapture : public ::testing::TestWithParam<Arrangement> {};

// The ways of capturing the whole screen. GTK 4 gives every window one
// 32-bit visual and offers no other, and xwd reads the windows of one
// visual through the lowest of them: under GTK 4 its dump shows the main
// window where the screen shows the splash and the dialogs whole. There the
// screen is read from the root window only.
enum class Way { kXwd, kRootWindow };
#if GTK_CHECK_VERSION(4, 0, 0)
constexpr Way kWays[] = {Way::kRootWindow};
#else
constexpr Way kWays[] = {Way::kXwd, Way::kRootWindow};
#endif

const char* NameOf(Way way) { return way == Way::kXwd ? "xwd -root" : "the root window"; }

Picture Capture(OwnScreen& screen, Way way) {
  return way == Way::kXwd ? screen.CaptureWithXwd() : screen.CaptureRoot();
}

TEST_P(ScreenCapture, TheSplashAndTheDialogsShowTheirContentOnTheWholeScreen) {
  const Arrangement& set_up = GetParam();
  for (const char* program : {"Xvfb", "xwd", set_up.program})
    if (program != nullptr && !HasProgram(program))
      GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";
  OwnScreen screen(set_up.manager);
  ASSERT_TRUE(screen.ready()) << "no display of the test's own";
  screen.Start(BookWithSplash());

  // The splash, from the moment the main window is on the screen until its
  // page has been drawn and a while after: its picture, above the main
  // window that lies all around it.
  std::optional<Place> splash, main;
  ASSERT_TRUE(WaitUntil(
      [&] {
        splash = screen.Shown("_NET_WM_WINDOW_TYPE_SPLASH");
        main = screen.Shown("_NET_WM_WINDOW_TYPE_NORMAL", "Screen");
        return splash && main;
      },
      45));
  EXPECT_EQ(splash->width, kSplashWidth);
  ASSERT_TRUE(main->Contains(*splash));
  auto shows_splash = [&](const Picture& picture) {
    return Share(picture, *splash, [](int, int, uint32_t pixel) { return Near(pixel, kSplashColour); });
  };
  auto shows_page = [&](const Picture& picture) {
    return Share(picture, *main, [](int, int, uint32_t pixel) { return Near(pixel, kPageColour); }) > 0.3;
  };
  bool page_drawn = false;
  auto check = [&](Way way) {
    const Picture picture = Capture(screen, way);
    EXPECT_GT(shows_splash(picture), 0.97) << NameOf(way) << (page_drawn ? ", page drawn" : ", page not yet drawn")
                                           << "; the splash at " << splash->x << "," << splash->y << ", "
                                           << splash->width << " x " << splash->height;
    page_drawn = page_drawn || shows_page(picture);
  };
  // xwd, slower, at the start and at the end; the root window all along.
  check(kWays[0]);
  std::optional<Clock::time_point> page_seen;
  const auto give_up = Clock::now() + std::chrono::seconds(45);
  while (!page_seen || Clock::now() < *page_seen + std::chrono::milliseconds(300)) {
    ASSERT_TRUE(Clock::now() < give_up) << "the page was never drawn";
    check(Way::kRootWindow);
    if (page_drawn && !page_seen) page_seen = Clock::now();
    if (::testing::Test::HasFailure()) return;
  }
  for (Way way : kWays) check(way);
  if (::testing::Test::HasFailure()) return;

  // A click ends the splash early.
  screen.Click(splash->x + splash->width / 2, splash->y + splash->height / 2);
  ASSERT_TRUE(WaitUntil([&] { return !screen.Shown("_NET_WM_WINDOW_TYPE_SPLASH"); }, 5));
  // Where the main window is now: with no window manager, GTK 4's is
  // centred once the server has mapped it.
  main = screen.Shown("_NET_WM_WINDOW_TYPE_NORMAL", "Screen");
  ASSERT_TRUE(main);

  // Each dialog over the main window: the screen shows what it draws.
  struct Dialog {
    const char* title;
    std::function<void()> open;
    std::function<void(const Place&)> close;
  } dialogs[] = {
      {"About", [&] { screen.Click(main->x + kButtonWidth / 2, main->y + kButtonHeight / 2); },
       // its Close button
       [&](const Place& box) { screen.Click(box.x + 291 + 28, box.y + 248 + 12); }},
      {"Find", [&] { screen.PressWithControl(main->x + main->width / 2, main->y + main->height / 2, XK_f); },
       nullptr},
  };
  for (const Dialog& dialog : dialogs) {
    // A window manager busy with the last window may miss a click: the
    // reader would click again.
    std::optional<Place> box;
    for (int attempt = 0; attempt < 3 && !box; ++attempt) {
      dialog.open();
      WaitUntil([&] { return (box = screen.Shown("_NET_WM_WINDOW_TYPE_DIALOG", dialog.title)).has_value(); }, 3);
    }
    ASSERT_TRUE(box) << dialog.title << " did not open";
    // GTK 4 with no window manager: the dialog is moved over the main
    // window once the server has mapped it.
    WaitUntil([&] { return (box = screen.Shown("_NET_WM_WINDOW_TYPE_DIALOG", dialog.title)) && main->Contains(*box); },
              3);
    ASSERT_TRUE(box && main->Contains(*box)) << dialog.title;
    for (Way way : kWays) {
      Picture picture;
      double shown = 0;
      WaitUntil(
          [&] {
            picture = Capture(screen, way);
            // The dialog has drawn itself once what it reads back is not dark.
            const Picture own = screen.CaptureWindow(box->window);
            const double dark = Share(own, Place{0, 0, 0, own.width, own.height},
                                      [](int, int, uint32_t pixel) { return Near(pixel, 0x000000, 24); });
            shown = dark < 0.5 ? ShowsItsOwn(picture, *box, own) : 0;
            return shown > 0.97;
          },
          3);
      EXPECT_GT(shown, 0.97) << dialog.title << " through " << NameOf(way) << ": "
                             << Share(picture, *box, [](int, int, uint32_t pixel) { return pixel == 0; }) * 100
                             << "% of its place black";
    }
    if (dialog.close) {
      dialog.close(*box);
      ASSERT_TRUE(WaitUntil([&] { return !screen.Shown("_NET_WM_WINDOW_TYPE_DIALOG", dialog.title); }, 5))
          << dialog.title;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SetUps, ScreenCapture,
                         ::testing::Values(Arrangement{"Bare", OwnScreen::Manager::kNone, nullptr},
                                           Arrangement{"WindowManager", OwnScreen::Manager::kWindowManager, "openbox"},
                                           Arrangement{"CompositingManager",
                                                       OwnScreen::Manager::kCompositingManager, "xcompmgr"}),
                         [](const ::testing::TestParamInfo<Arrangement>& arrangement) {
                           return std::string(arrangement.param.name);
                         });

}  // namespace
}  // namespace onebook::viewer
