// The input filter: books may keep the right mouse button, the context
// menu and Ctrl key combinations away from their pages (no "view source",
// no copying, no page menu). Only what is aimed at the web view is
// stopped; the toolbar, the panels and their fields keep every key.
#include "viewer/main_window.h"

namespace onebook::viewer {

namespace {
constexpr guint kRightButton = 3;

bool IsControlKey(guint keyval) { return keyval == GDK_KEY_Control_L || keyval == GDK_KEY_Control_R; }

// Keys that ask for the context menu of whatever has the focus.
bool IsContextMenuKey(const GdkEventKey& key) {
  auto modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  return key.keyval == GDK_KEY_Menu || (key.keyval == GDK_KEY_F10 && modifiers == GDK_SHIFT_MASK);
}
}  // namespace

void TBB1::InstallInputFilter() {
  Gtk::Widget& view = WebBrowser1().widget();
  // Before the view's own handler, which hands the press to the page.
  view.signal_button_press_event().connect(
      [this](GdkEventButton* event) { return ApplicationEvents1Message(*reinterpret_cast<GdkEvent*>(event)); },
      false);
  // Keys reach the focused widget through the window; they are looked at
  // there only while the view has the focus.
  signal_key_press_event().connect(
      [this, &view](GdkEventKey* event) {
        Gtk::Widget* focus = get_focus();
        bool aimed_at_view = focus != nullptr && (focus == &view || focus->is_ancestor(view));
        return aimed_at_view && ApplicationEvents1Message(*reinterpret_cast<GdkEvent*>(event));
      },
      false);
  // Menus asked for in other ways (a long press, a script) end here.
  context_menu_signal_.object = G_OBJECT(WebBrowser1().web_view());
  context_menu_signal_.id = g_signal_connect(
      WebBrowser1().web_view(), "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self) -> gboolean {
        return static_cast<TBB1*>(self)->settings_.options.blocks_page_input;
      }),
      this);
}

bool TBB1::ApplicationEvents1Message(const GdkEvent& event) const {
  if (!settings_.options.blocks_page_input) return false;
  switch (event.type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
      // The release passes: without its press it does nothing in the page.
      return event.button.button == kRightButton;
    case GDK_KEY_PRESS:
      return (event.key.state & GDK_CONTROL_MASK) != 0 || IsControlKey(event.key.keyval) ||
             IsContextMenuKey(event.key);
    default:
      return false;
  }
}

}  // namespace onebook::viewer
