// The main window's frame as the book asks for it: size, border, start
// placement and title-bar buttons. On X11 the window manager draws the
// frame; what the viewer can say is carried by the window's type hint and
// its Motif hints (decorations and functions), which a window manager may
// honour in part or not at all.
#include <algorithm>

#include "viewer/main_window.h"

namespace onebook::viewer {

namespace {

using settings::WindowFramePlan;

// X11 sizes are 16-bit; a window is at least one pixel.
int WindowDimension(int32_t value) { return std::clamp<int32_t>(value, 1, 32767); }

Gdk::WMDecoration DecorationsOf(const WindowFramePlan& plan) {
  if (!plan.has_title_bar()) return Gdk::WMDecoration(0);
  auto decorations = Gdk::DECOR_BORDER | Gdk::DECOR_TITLE;
  if (plan.resizable()) decorations |= Gdk::DECOR_RESIZEH;
  if (plan.shows_menu()) decorations |= Gdk::DECOR_MENU;
  if (plan.shows_minimise()) decorations |= Gdk::DECOR_MINIMIZE;
  if (plan.shows_maximise()) decorations |= Gdk::DECOR_MAXIMIZE;
  return decorations;
}

Gdk::WMFunction FunctionsOf(const WindowFramePlan& plan) {
  // Closing always stays possible: a window without a system menu has no
  // close button, but the reader can still close it from the keyboard.
  auto functions = Gdk::FUNC_MOVE | Gdk::FUNC_CLOSE;
  if (plan.resizable()) functions |= Gdk::FUNC_RESIZE;
  if (plan.shows_minimise()) functions |= Gdk::FUNC_MINIMIZE;
  if (plan.shows_maximise()) functions |= Gdk::FUNC_MAXIMIZE;
  return functions;
}

}  // namespace

void TBB1::ApplyWindowFrame() {
  const WindowFramePlan plan = settings_.options.frame;
  const int width = WindowDimension(settings_.window_width);
  const int height = WindowDimension(settings_.window_height);

  set_resizable(plan.resizable());
  // A window of fixed size is as big as it asks to be; a sizeable one starts
  // at its default size and may be made smaller.
  if (plan.resizable()) set_default_size(width, height);
  else set_size_request(width, height);
  set_decorated(plan.has_title_bar());
  if (plan.tool_window()) set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);

  set_position(plan.start == settings::WindowStart::kCentred ? Gtk::WIN_POS_CENTER : Gtk::WIN_POS_NONE);
  if (plan.start == settings::WindowStart::kMinimised) iconify();
  if (plan.start == settings::WindowStart::kMaximised) maximize();

  // The window manager reads the hints when the window is mapped; realising
  // now creates the X window to carry them.
  realize();
  get_window()->set_decorations(DecorationsOf(plan));
  get_window()->set_functions(FunctionsOf(plan));
}

}  // namespace onebook::viewer
