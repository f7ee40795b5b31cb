// The keys and mouse buttons readers expect of any viewer: Alt+Left and
// Alt+Right and the mouse's back and forward buttons do what Back and Next
// do, while those buttons are shown; Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl
// with the wheel zoom the page; Ctrl+F opens the find dialog and Escape
// closes it. A book that keeps Ctrl keys from its pages gets no zoom and no
// Ctrl+F either.
#include "viewer/main_window.h"

#include "platform/gtk_compat.h"

namespace onebook::viewer {
namespace {

constexpr guint kBackMouseButton = 8;
constexpr guint kForwardMouseButton = 9;

// What a key asks for. Shift does not count for the zoom keys: "+" is a
// shifted key on many keyboards.
ReadingCommand CommandOfKey(const KeyPress& key) {
  const guint modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  const guint without_shift = modifiers & ~GDK_SHIFT_MASK;
  switch (key.keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return modifiers == platform::kAltModifier ? ReadingCommand::kBack : ReadingCommand::kNone;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return modifiers == platform::kAltModifier ? ReadingCommand::kNext : ReadingCommand::kNone;
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return without_shift == GDK_CONTROL_MASK ? ReadingCommand::kZoomIn : ReadingCommand::kNone;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      return without_shift == GDK_CONTROL_MASK ? ReadingCommand::kZoomOut : ReadingCommand::kNone;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      return modifiers == GDK_CONTROL_MASK ? ReadingCommand::kZoomReset : ReadingCommand::kNone;
    case GDK_KEY_f:
    case GDK_KEY_F:
      return modifiers == GDK_CONTROL_MASK ? ReadingCommand::kFind : ReadingCommand::kNone;
    case GDK_KEY_i:
    case GDK_KEY_I:
      return modifiers == GDK_CONTROL_MASK ? ReadingCommand::kIndex : ReadingCommand::kNone;
    case GDK_KEY_Escape:
      return modifiers == 0 ? ReadingCommand::kCloseFind : ReadingCommand::kNone;
    default:
      return ReadingCommand::kNone;
  }
}

}  // namespace

void TBB1::ConnectReadingKeys() {
  GtkWidget* view = WebBrowser1().widget();
#if GTK_CHECK_VERSION(4, 0, 0)
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  reading_key_ = platform::Connect(keys, "key-pressed", G_CALLBACK(OnReadingKey), this);
  gtk_widget_add_controller(GTK_WIDGET(window_), keys);
  // The back and forward buttons anywhere in the window, before the web
  // view takes them for the page.
  GtkGesture* press = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
  reading_button_ = platform::Connect(press, "pressed", G_CALLBACK(OnReadingButton), this);
  gtk_widget_add_controller(GTK_WIDGET(window_), GTK_EVENT_CONTROLLER(press));
  GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
  gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
  reading_scroll_ = platform::Connect(wheel, "scroll", G_CALLBACK(OnReadingScroll), this);
  gtk_widget_add_controller(view, wheel);
#else
  reading_key_ = platform::Connect(window_, "key-press-event", G_CALLBACK(OnReadingKey), this);
  // The web view takes every button press for the page: its back and
  // forward buttons are looked at before. Presses on the other widgets
  // that they leave come up to the window.
  reading_view_button_ = platform::Connect(view, "button-press-event", G_CALLBACK(OnReadingButton), this);
  reading_button_ = platform::Connect(window_, "button-press-event", G_CALLBACK(OnReadingButton), this, true);
  reading_scroll_ = platform::Connect(view, "scroll-event", G_CALLBACK(OnReadingScroll), this);
#endif
}

#if GTK_CHECK_VERSION(4, 0, 0)
gboolean TBB1::OnReadingKey(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self) {
  return static_cast<TBB1*>(self)->ReadingKeyPress(KeyPress{keyval, state});
}

void TBB1::OnReadingButton(GtkGestureClick* press, int presses, double, double, gpointer self) {
  guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(press));
  if (static_cast<TBB1*>(self)->ReadingButtonPress(ButtonPress{button, presses == 1}))
    gtk_gesture_set_state(GTK_GESTURE(press), GTK_EVENT_SEQUENCE_CLAIMED);
}

gboolean TBB1::OnReadingScroll(GtkEventControllerScroll* wheel, double, double dy, gpointer self) {
  return static_cast<TBB1*>(self)->ReadingScroll(
      gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(wheel)), dy);
}
#else
gboolean TBB1::OnReadingKey(GtkWidget*, GdkEventKey* key, gpointer self) {
  return static_cast<TBB1*>(self)->ReadingKeyPress(KeyPress{key->keyval, key->state});
}

gboolean TBB1::OnReadingButton(GtkWidget*, GdkEventButton* button, gpointer self) {
  return static_cast<TBB1*>(self)->ReadingButtonPress(ButtonPress{button->button, button->type == GDK_BUTTON_PRESS});
}

gboolean TBB1::OnReadingScroll(GtkWidget*, GdkEventScroll* scroll, gpointer self) {
  double delta = 0;
  if (scroll->direction == GDK_SCROLL_UP) delta = -1;
  else if (scroll->direction == GDK_SCROLL_DOWN) delta = 1;
  else if (scroll->direction == GDK_SCROLL_SMOOTH) delta = scroll->delta_y;
  return static_cast<TBB1*>(self)->ReadingScroll(scroll->state, delta);
}
#endif

bool TBB1::ReadingScroll(guint state, double delta) {
  if ((state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return false;
  if (delta < 0) return RunReadingCommand(ReadingCommand::kZoomIn);
  if (delta > 0) return RunReadingCommand(ReadingCommand::kZoomOut);
  // In a book that keeps Ctrl keys from its pages the wheel scrolls,
  // as without Ctrl.
  return !settings_.options.blocks_page_input;
}

bool TBB1::ReadingKeyPress(const KeyPress& key) { return RunReadingCommand(CommandOfKey(key)); }

bool TBB1::ReadingButtonPress(const ButtonPress& button) {
  if (!button.single) return false;
  if (button.button == kBackMouseButton) return RunReadingCommand(ReadingCommand::kBack);
  if (button.button == kForwardMouseButton) return RunReadingCommand(ReadingCommand::kNext);
  return false;
}

bool TBB1::RunReadingCommand(ReadingCommand command) {
  switch (command) {
    case ReadingCommand::kNone:
      return false;
    case ReadingCommand::kBack:
      if (!SpeedButton1.is_visible()) return false;
      SpeedButton1Click();
      return true;
    case ReadingCommand::kNext:
      if (!SpeedButton2.is_visible()) return false;
      SpeedButton2Click();
      return true;
    case ReadingCommand::kCloseFind:
      return WebBrowser1().CloseFindDialog();
    case ReadingCommand::kIndex:
      ShowIndexPanel();
      return true;
    default:
      break;
  }
  // The zoom keys and Ctrl+F are Ctrl keys: a book that keeps those from
  // its pages has them do nothing here, and the input filter decides.
  if (settings_.options.blocks_page_input) return false;
  if (command == ReadingCommand::kFind)
    ExecDocumentCommand(true, kFindCommand);
  else
    ZoomPage(command == ReadingCommand::kZoomIn    ? navigation::ZoomStep::kIn
             : command == ReadingCommand::kZoomOut ? navigation::ZoomStep::kOut
                                                   : navigation::ZoomStep::kReset);
  return true;
}

}  // namespace onebook::viewer
