// What a GTK 4 window can still ask of the window manager on X11. GTK 4
// dropped window position, keep-above and window-type hints from its own
// interface, because Wayland has none of them; GDK's X11 backend still
// hands out the window's XID, and through it the window manager's own
// conventions (EWMH) say the rest. On Wayland there is no such window:
// For() answers nothing and the caller does without.
//
// GDK writes the window's state and size hints itself when it maps the
// window, over anything written before: position and keep-above are
// therefore asked for once the window is mapped (at once when it already
// is). The window type is read by the window manager at mapping time and
// is written before it.
#pragma once

#include <gdk/gdk.h>

#include <optional>

#include "platform/gobject_handle.h"
#include "platform/motif_hints.h"

namespace onebook::platform {

// The window types of the window manager's conventions the viewer uses.
enum class X11WindowKind { kNormal, kUtility, kDialog, kSplash };

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// Where a window of `width` x `height` stands centred on `area` (a
// monitor's geometry); a window larger than the area keeps its top left
// corner inside it, so that its title bar can be reached.
ScreenPoint CentredPosition(const GdkRectangle& area, int width, int height);

class X11WindowFrame {
 public:
  // The frame of `surface` when it is an X11 window; nothing on any other
  // display server.
  static std::optional<X11WindowFrame> For(GdkSurface* surface);

  // Before the window is first shown.
  void SetKind(X11WindowKind kind) const;
  void SetSkipTaskbar(bool skip) const;
  // Ors of the bits above. GTK writes the decorations again whenever the
  // window's "decorated" changes, so this comes after that is set (and
  // after the window is realised).
  void SetMotifHints(unsigned long decorations, unsigned long functions) const;

  // The outer window's top left corner, in root window coordinates.
  void Move(ScreenPoint where) const;
  // The window's place and size on the screen, as the X server has it now.
  std::optional<GdkRectangle> Area() const;
  // Puts the window above its siblings, without taking the focus.
  void Raise() const;
  // Whether a window manager runs on the window's screen.
  bool WindowManagerRuns() const;
  void SetKeepAbove(bool above) const;

 private:
  explicit X11WindowFrame(GdkSurface* surface) : surface_(GObjectHandle<GdkSurface>::Share(surface)) {}

  GObjectHandle<GdkSurface> surface_;
};

// Keeps one window above another where no window manager does: each time
// the X server reports `below` mapped or restacked, `above` is raised
// again. It watches while it lives. Both are X11 windows.
class X11StackingWatch {
 public:
  X11StackingWatch(const X11WindowFrame& above, GdkSurface* below);
  ~X11StackingWatch();
  X11StackingWatch(const X11StackingWatch&) = delete;
  X11StackingWatch& operator=(const X11StackingWatch&) = delete;

 private:
  static gboolean OnXEvent(GdkDisplay* display, gpointer xevent, gpointer self);

  X11WindowFrame above_;
  GObjectHandle<GdkSurface> below_;
  GObjectHandle<GdkDisplay> display_;
  gulong handler_ = 0;
};

}  // namespace onebook::platform
