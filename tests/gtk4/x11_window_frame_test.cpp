// The GTK 4 window's frame on X11 under a real window manager (openbox,
// started on the test's display): position, keep-above and the window type
// are honoured whether asked before the window is shown or after.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11_window_frame.h"
#include "tests/gtk4/gtk4_test_support.h"

// Xlib last: its macros (None, Bool, Status) would rename what comes after.
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

namespace onebook::platform {
namespace {

using testing::TurnLoopUntil;

// Generous: on a loaded machine the window manager answers slowly.
constexpr double kSettleSeconds = 20;

Display* XDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

Atom AtomNamed(const char* name) { return XInternAtom(XDisplay(), name, False); }

// The atoms of an ATOM-list property of `window`.
std::vector<Atom> AtomList(Window window, const char* property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Atom> atoms;
  if (XGetWindowProperty(XDisplay(), window, AtomNamed(property), 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    const auto* values = reinterpret_cast<const Atom*>(data);
    atoms.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return atoms;
}

bool HasAtom(Window window, const char* property, const char* atom) {
  for (Atom each : AtomList(window, property))
    if (each == AtomNamed(atom)) return true;
  return false;
}

// The window manager's frame around `window`: its ancestor just below the
// root (the window itself when it has no frame).
Window OuterWindow(Window window) {
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(XDisplay(), window, &root, &parent, &children, &count)) return window;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

ScreenPoint OuterPosition(Window window) {
  XSync(XDisplay(), False);
  Window root = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(XDisplay(), OuterWindow(window), &root, &x, &y, &width, &height, &border, &depth);
  return {x, y};
}

// One openbox for the whole suite, on the display the tests run on.
class X11WindowFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) return;
    const char* argv[] = {"openbox", nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                   G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, &manager_, &error)) {
      g_error_free(error);
      return;
    }
    const Window root = DefaultRootWindow(XDisplay());
    TurnLoopUntil([&] { return !AtomList(root, "_NET_SUPPORTED").empty(); }, 30);
  }
  static void TearDownTestSuite() {
    if (manager_ == 0) return;
    kill(manager_, SIGTERM);
    waitpid(manager_, nullptr, 0);
    g_spawn_close_pid(manager_);
    manager_ = 0;
  }

  void SetUp() override {
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) GTEST_SKIP() << "not an X11 display";
    if (manager_ == 0) GTEST_SKIP() << "openbox could not be started";
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 300, 200);
    gtk_widget_realize(GTK_WIDGET(window_));
  }
  void TearDown() override {
    if (window_ != nullptr) gtk_window_destroy(window_);
  }

  GdkSurface* surface() const { return gtk_native_get_surface(GTK_NATIVE(window_)); }
  Window xid() const { return gdk_x11_surface_get_xid(surface()); }
  X11WindowFrame frame() const { return *X11WindowFrame::For(surface()); }

  void Show() {
    gtk_window_present(window_);
    ASSERT_TRUE(TurnLoopUntil([&] { return gdk_surface_get_mapped(surface()); }, kSettleSeconds));
    // The window manager has framed it once the frame's extents are set.
    ASSERT_TRUE(TurnLoopUntil([&] { return OuterWindow(xid()) != xid(); }, kSettleSeconds));
  }

  bool Settles(const std::function<bool()>& condition) { return TurnLoopUntil(condition, kSettleSeconds); }

  static inline GPid manager_ = 0;
  GtkWindow* window_ = nullptr;
};

TEST_F(X11WindowFrameTest, MovesTheFrameWhetherAskedBeforeOrAfterShowing) {
  frame().Move({200, 150});
  Show();
  EXPECT_TRUE(Settles([&] { return OuterPosition(xid()) == ScreenPoint{200, 150}; }))
      << OuterPosition(xid()).x << "," << OuterPosition(xid()).y;

  frame().Move({340, 260});
  EXPECT_TRUE(Settles([&] { return OuterPosition(xid()) == ScreenPoint{340, 260}; }))
      << OuterPosition(xid()).x << "," << OuterPosition(xid()).y;
}

TEST_F(X11WindowFrameTest, KeepsAboveWhetherAskedBeforeOrAfterShowing) {
  frame().SetKeepAbove(true);
  Show();
  EXPECT_TRUE(Settles([&] { return HasAtom(xid(), "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }));

  frame().SetKeepAbove(false);
  EXPECT_TRUE(Settles([&] { return !HasAtom(xid(), "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }));
  frame().SetKeepAbove(true);
  EXPECT_TRUE(Settles([&] { return HasAtom(xid(), "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }));
}

TEST_F(X11WindowFrameTest, ASplashKeepsItsTypeAndStaysOutOfTheTaskbar) {
  frame().SetKind(X11WindowKind::kSplash);
  frame().SetSkipTaskbar(true);
  Show();
  EXPECT_TRUE(HasAtom(xid(), "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_SPLASH"));
  EXPECT_TRUE(Settles([&] { return HasAtom(xid(), "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"); }));
}

TEST_F(X11WindowFrameTest, TheWindowManagerOffersOnlyTheFunctionsAskedFor) {
  frame().SetMotifHints(kDecorBorder | kDecorTitle | kDecorMenu, kFunctionMove | kFunctionClose);
  Show();
  EXPECT_TRUE(Settles([&] { return HasAtom(xid(), "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_CLOSE"); }));
  // Openbox keeps minimising whatever the hints say; it drops the others.
  for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_RESIZE"})
    EXPECT_FALSE(HasAtom(xid(), "_NET_WM_ALLOWED_ACTIONS", action)) << action;
}

TEST(CentredPosition, CentresOnTheAreaAndKeepsTheCornerInside) {
  struct Case {
    GdkRectangle area;
    int width, height;
    ScreenPoint expected;
  } cases[] = {
      {{0, 0, 1280, 1024}, 300, 200, {490, 412}},
      {{1280, 0, 1920, 1080}, 1920, 1080, {1280, 0}},  // a second monitor, filled
      {{0, 0, 800, 600}, 1000, 700, {0, 0}},           // larger than the monitor
      {{-100, 50, 400, 300}, 101, 100, {49, 150}},
  };
  for (const Case& c : cases) EXPECT_EQ(CentredPosition(c.area, c.width, c.height), c.expected);
}

}  // namespace
}  // namespace onebook::platform
