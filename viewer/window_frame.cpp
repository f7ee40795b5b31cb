// The main window's frame as the book asks for it: size, border, start
// placement and title-bar buttons. On X11 the window manager draws the
// frame; what the viewer can say is carried by the window's type hint and
// its Motif hints (decorations and functions), which a window manager may
// honour in part or not at all.
#include <algorithm>

#include "platform/gtk_compat.h"
#include "viewer/main_window.h"

namespace onebook::viewer {

namespace {

using settings::WindowFramePlan;

// X11 sizes are 16-bit; a window is at least one pixel.
int WindowDimension(int32_t value) { return std::clamp<int32_t>(value, 1, 32767); }

#if GTK_CHECK_VERSION(4, 0, 0)
// The same as GTK 3's below, in the Motif hints' own bits.
unsigned long DecorationsOf(const WindowFramePlan& plan) {
  if (!plan.has_title_bar()) return 0;
  unsigned long decorations = platform::kDecorBorder | platform::kDecorTitle;
  if (plan.resizable()) decorations |= platform::kDecorResizeHandle;
  if (plan.shows_menu()) decorations |= platform::kDecorMenu;
  if (plan.shows_minimise()) decorations |= platform::kDecorMinimise;
  if (plan.shows_maximise()) decorations |= platform::kDecorMaximise;
  return decorations;
}

unsigned long FunctionsOf(const WindowFramePlan& plan) {
  unsigned long functions = platform::kFunctionMove | platform::kFunctionClose;
  if (plan.resizable()) functions |= platform::kFunctionResize;
  if (plan.shows_minimise()) functions |= platform::kFunctionMinimise;
  if (plan.shows_maximise()) functions |= platform::kFunctionMaximise;
  return functions;
}
#else
GdkWMDecoration DecorationsOf(const WindowFramePlan& plan) {
  if (!plan.has_title_bar()) return GdkWMDecoration(0);
  int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE;
  if (plan.resizable()) decorations |= GDK_DECOR_RESIZEH;
  if (plan.shows_menu()) decorations |= GDK_DECOR_MENU;
  if (plan.shows_minimise()) decorations |= GDK_DECOR_MINIMIZE;
  if (plan.shows_maximise()) decorations |= GDK_DECOR_MAXIMIZE;
  return GdkWMDecoration(decorations);
}

GdkWMFunction FunctionsOf(const WindowFramePlan& plan) {
  // Closing always stays possible: a window without a system menu has no
  // close button, but the reader can still close it from the keyboard.
  int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
  if (plan.resizable()) functions |= GDK_FUNC_RESIZE;
  if (plan.shows_minimise()) functions |= GDK_FUNC_MINIMIZE;
  if (plan.shows_maximise()) functions |= GDK_FUNC_MAXIMIZE;
  return GdkWMFunction(functions);
}
#endif

}  // namespace

void TBB1::ApplyWindowFrame() {
  const WindowFramePlan plan = settings_.options.frame;
  const int width = WindowDimension(settings_.window_width);
  const int height = WindowDimension(settings_.window_height);

  gtk_window_set_resizable(window_, plan.resizable());
  // A window of fixed size is as big as it asks to be; a sizeable one starts
  // at its default size and may be made smaller.
  if (plan.resizable()) gtk_window_set_default_size(window_, width, height);
  else gtk_widget_set_size_request(GTK_WIDGET(window_), width, height);
  gtk_window_set_decorated(window_, plan.has_title_bar());
  platform::CentreOnScreen(window_, plan.start == settings::WindowStart::kCentred);
  if (plan.start == settings::WindowStart::kMinimised) platform::MinimiseWindow(window_);
  if (plan.start == settings::WindowStart::kMaximised) gtk_window_maximize(window_);

#if GTK_CHECK_VERSION(4, 0, 0)
  // GTK 4 says nothing of type hints or Motif hints: on X11 they are set on
  // the X window itself, before it is mapped; Wayland has neither. They wait
  // for the window to be realised as it is shown: realising it now would
  // make its renderer (a fifth of a second and more with software OpenGL)
  // before the first page is asked for, and hold WebKit's page process back.
  realized_ = platform::WhenRealized(window_, OnRealizedSetX11Frame, this);
#else
  if (plan.tool_window()) gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_UTILITY);
  // The window manager reads the hints when the window is mapped; realising
  // now creates the X window to carry them.
  gtk_widget_realize(GTK_WIDGET(window_));
  gdk_window_set_decorations(gtk_widget_get_window(GTK_WIDGET(window_)), DecorationsOf(plan));
  gdk_window_set_functions(gtk_widget_get_window(GTK_WIDGET(window_)), FunctionsOf(plan));
#endif
}

#if GTK_CHECK_VERSION(4, 0, 0)
void TBB1::OnRealizedSetX11Frame(GtkWidget*, gpointer self) {
  TBB1& window = *static_cast<TBB1*>(self);
  const WindowFramePlan plan = window.settings_.options.frame;
  if (std::optional<platform::X11WindowFrame> frame = platform::X11FrameOf(window.window_)) {
    frame->SetKind(plan.tool_window() ? platform::X11WindowKind::kUtility : platform::X11WindowKind::kNormal);
    frame->SetMotifHints(DecorationsOf(plan), FunctionsOf(plan));
  }
}
#endif

}  // namespace onebook::viewer
