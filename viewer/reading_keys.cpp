// The keys and mouse buttons readers expect of any viewer: Alt+Left and
// Alt+Right and the mouse's back and forward buttons do what Back and Next
// do, while those buttons are shown; Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl
// with the wheel zoom the page; Ctrl+F opens the find dialog and Escape
// closes it. A book that keeps Ctrl keys from its pages gets no zoom and no
// Ctrl+F either.
#include "viewer/main_window.h"

namespace onebook::viewer {
namespace {

constexpr guint kBackMouseButton = 8;
constexpr guint kForwardMouseButton = 9;

// What a key asks for. Shift does not count for the zoom keys: "+" is a
// shifted key on many keyboards.
ReadingCommand CommandOfKey(const GdkEventKey& key) {
  const guint modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  const guint without_shift = modifiers & ~GDK_SHIFT_MASK;
  switch (key.keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return modifiers == GDK_MOD1_MASK ? ReadingCommand::kBack : ReadingCommand::kNone;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return modifiers == GDK_MOD1_MASK ? ReadingCommand::kNext : ReadingCommand::kNone;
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
    case GDK_KEY_Escape:
      return modifiers == 0 ? ReadingCommand::kCloseFind : ReadingCommand::kNone;
    default:
      return ReadingCommand::kNone;
  }
}

}  // namespace

void TBB1::ConnectReadingKeys() {
  signal_key_press_event().connect([this](GdkEventKey* key) { return ReadingKeyPress(*key); }, false);
  // The web view takes every button press for the page: its back and
  // forward buttons are looked at before. Presses on the other widgets
  // that they leave come up to the window.
  WebBrowser1().widget().signal_button_press_event().connect(
      [this](GdkEventButton* button) { return ReadingButtonPress(*button); }, false);
  signal_button_press_event().connect([this](GdkEventButton* button) { return ReadingButtonPress(*button); });
  WebBrowser1().widget().signal_scroll_event().connect(
      [this](GdkEventScroll* scroll) {
        if ((scroll->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return false;
        double delta = 0;
        if (scroll->direction == GDK_SCROLL_UP) delta = -1;
        else if (scroll->direction == GDK_SCROLL_DOWN) delta = 1;
        else if (scroll->direction == GDK_SCROLL_SMOOTH) delta = scroll->delta_y;
        if (delta < 0) return RunReadingCommand(ReadingCommand::kZoomIn);
        if (delta > 0) return RunReadingCommand(ReadingCommand::kZoomOut);
        // In a book that keeps Ctrl keys from its pages the wheel scrolls,
        // as without Ctrl.
        return !settings_.options.blocks_page_input;
      },
      false);
}

bool TBB1::ReadingKeyPress(const GdkEventKey& key) { return RunReadingCommand(CommandOfKey(key)); }

bool TBB1::ReadingButtonPress(const GdkEventButton& button) {
  if (button.type != GDK_BUTTON_PRESS) return false;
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
