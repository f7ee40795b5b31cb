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
bool IsContextMenuKey(const KeyPress& key) {
  auto modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  return key.keyval == GDK_KEY_Menu || (key.keyval == GDK_KEY_F10 && modifiers == GDK_SHIFT_MASK);
}
}  // namespace

void TBB1::InstallInputFilter() {
  GtkWidget* view = WebBrowser1().widget();
#if GTK_CHECK_VERSION(4, 0, 0)
  // Before the view's own handlers, which hand the press to the page.
  GtkGesture* press = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
  filter_button_ = platform::Connect(press, "pressed", G_CALLBACK(FilterViewButton), this);
  gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(press));
  // Keys reach the focused widget through the window; they are looked at
  // there only while the view has the focus.
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  filter_key_ = platform::Connect(keys, "key-pressed", G_CALLBACK(FilterWindowKey), this);
  gtk_widget_add_controller(GTK_WIDGET(window_), keys);
#else
  // Before the view's own handler, which hands the press to the page.
  filter_button_ = platform::Connect(view, "button-press-event", G_CALLBACK(FilterViewButton), this);
  // Keys reach the focused widget through the window; they are looked at
  // there only while the view has the focus.
  filter_key_ = platform::Connect(window_, "key-press-event", G_CALLBACK(FilterWindowKey), this);
#endif
  // Menus asked for in other ways (a long press, a script) end here.
  context_menu_ = platform::Connect(view, "context-menu", G_CALLBACK(FilterContextMenu), this);
}

bool TBB1::KeyAimedAtView() const {
  GtkWidget* view = browser_->widget();
  GtkWidget* focus = gtk_window_get_focus(window_);
  return focus != nullptr && (focus == view || gtk_widget_is_ancestor(focus, view));
}

#if GTK_CHECK_VERSION(4, 0, 0)
void TBB1::FilterViewButton(GtkGestureClick* press, int, double, double, gpointer self) {
  guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(press));
  if (static_cast<TBB1*>(self)->ApplicationEvents1Message(ButtonPress{button}))
    gtk_gesture_set_state(GTK_GESTURE(press), GTK_EVENT_SEQUENCE_CLAIMED);
}

gboolean TBB1::FilterWindowKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self) {
  auto* window = static_cast<TBB1*>(self);
  return window->KeyAimedAtView() && window->ApplicationEvents1Message(KeyPress{keyval, state});
}

gboolean TBB1::FilterContextMenu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer self) {
  return static_cast<TBB1*>(self)->settings_.options.blocks_page_input;
}
#else
gboolean TBB1::FilterViewButton(GtkWidget*, GdkEventButton* event, gpointer self) {
  return static_cast<TBB1*>(self)->ApplicationEvents1Message(ButtonPress{event->button, event->type == GDK_BUTTON_PRESS});
}

gboolean TBB1::FilterWindowKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* window = static_cast<TBB1*>(self);
  return window->KeyAimedAtView() && window->ApplicationEvents1Message(KeyPress{event->keyval, event->state});
}

gboolean TBB1::FilterContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self) {
  return static_cast<TBB1*>(self)->settings_.options.blocks_page_input;
}
#endif

// The release passes: without its press it does nothing in the page.
bool TBB1::ApplicationEvents1Message(const ButtonPress& button) const {
  return settings_.options.blocks_page_input && button.button == kRightButton;
}

bool TBB1::ApplicationEvents1Message(const KeyPress& key) const {
  if (!settings_.options.blocks_page_input) return false;
  return (key.state & GDK_CONTROL_MASK) != 0 || IsControlKey(key.keyval) || IsContextMenuKey(key);
}

}  // namespace onebook::viewer
