// Driving the real viewer window in tests: pumping GTK's main loop until
// something happens, running script in the page, answering message boxes.
// Built for GTK 3 and for GTK 4. Input on GTK 3 is made as GDK events and
// handed to GTK; GTK 4 takes no made events, and there it goes through
// the X server (XTest), as a reader's would.
#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>
#if GTK_CHECK_VERSION(4, 0, 0)
#include <webkit/webkit.h>
#else
#include <webkit2/webkit2.h>
#endif

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gobject_handle.h"

struct _XDisplay;

namespace onebook::testing {

// The folder of the web extension every test window shares; made in main().
const std::string& ExtensionFolder();

// A book file's bytes on the built viewer: ONEBOOK_VIEWER followed by an
// entry for each (name, content) pair, in the order given.
std::string ViewerBook(const std::vector<std::pair<std::string, std::string>>& entries);

// Runs the main loop until `done` holds or `seconds` pass; returns done().
bool PumpUntil(const std::function<bool()>& done, double seconds = 10);

// Lets pending events run for `seconds`: for what must not happen, or must
// stay as it is, where there is nothing to wait for.
void Settle(double seconds = 0.3);

// Runs `script` in the page shown and returns its result as text.
std::string EvaluateScript(WebKitWebView* view, const std::string& script);

using Pixels = platform::GObjectHandle<GdkPixbuf>;

// What the web view shows now, as the screen would: its visible part, in
// the view's pixels. Null when WebKit gives no picture.
Pixels Snapshot(WebKitWebView* view);

// The pixels of `picture` whose red, green and blue (0-255) satisfy `test`.
int CountPixels(const Pixels& picture, const std::function<bool(int red, int green, int blue)>& test);
// Saves `picture` as a PNG file, for a person to look at.
void SavePng(const Pixels& picture, const std::string& path);

// Whether a pixel is the yellow that marks text found on a page.
bool IsHitMark(int red, int green, int blue);

// The shown top-level window with this title, or null.
GtkWindow* VisibleWindowTitled(const std::string& title);
// The window's title; empty when it has none.
std::string TitleOf(GtkWindow* window);

// Real input, handed to GTK as if it had come from the display: a key
// pressed and released in `window` (to its focus widget), with `modifiers`
// held.
void SendKey(GtkWindow* window, guint keyval, guint modifiers = 0);
// A click of mouse button `button` at 40,40 in `widget`; `twice` makes it
// a double click.
void SendButton(GtkWidget* widget, guint button, bool twice = false);
// One step of the mouse wheel over `widget`, with `modifiers` held.
void SendScroll(GtkWidget* widget, GdkScrollDirection direction, guint modifiers);

// Clicks `button` as the reader's click does: its "clicked" handlers run.
void PressButton(GtkWidget* button);
// A left click on row `row` of `list` (a tree view), as the mouse gives it,
// once the list has laid the row out; false when it never does.
bool ClickListRow(GtkWidget* list, int row);
// `window` made the active window (no window manager runs to make it so),
// with `widget` holding the focus.
void GiveKeyboardFocus(GtkWindow* window, GtkWidget* widget);
// Whether the keyboard's input goes to `widget`, or to a part of it (GTK
// 4's entry hands the focus to the text inside it).
bool HoldsFocus(GtkWidget* widget);
// Whether the pointer over `window` shows a cursor set for the window, as
// the busy one is.
bool ShowsOwnCursor(GtkWindow* window);
// The tooltip's text of `widget`; empty when it has none.
std::string TooltipOf(GtkWidget* widget);
// Whether a screen reader reads out `name` for `widget`; whether it reads
// out a name at all.
bool AccessibleNameIs(GtkWidget* widget, const std::string& name);
bool HasAccessibleName(GtkWidget* widget);
// The first widget of `type` inside `root`, depth first; null when none.
GtkWidget* FirstDescendantOfType(GtkWidget* root, GType type);

// Where `window` stands on the screen and how large it is, as the X server
// has it.
struct ScreenPlace {
  int x = 0, y = 0, width = 0, height = 0;
};
ScreenPlace PlaceOnScreen(GtkWindow* window);
// Property `name` of `window`'s X window as 32-bit items of the type the
// atom `type` names ("ATOM", "CARDINAL", "_MOTIF_WM_HINTS"); empty when
// it has none. AtomName gives an item's name where the items are atoms.
std::vector<unsigned long> XPropertyOf(GtkWindow* window, const char* name, const char* type);
std::string AtomName(unsigned long atom);

// Points an environment variable at a value for the holder's lifetime.
class EnvironmentOverride {
 public:
  EnvironmentOverride(const char* name, const std::string& value);
  ~EnvironmentOverride();
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_old_ = false;
};

// A reader's click with the first button at (x, y) of `widget`'s window,
// as the display delivers it: the page sees a trusted click.
void ClickAt(GtkWidget* widget, double x, double y);
// What the screen shows in a rectangle of the root window, or in a widget's
// place, read back from the X server as it stands: no event runs meanwhile.
Pixels ScreenPixels(int x, int y, int width, int height);
Pixels WidgetPixels(GtkWidget* widget);
// How many of `pixels` are (red, green, blue), give or take `tolerance` in
// each channel.
int CountPixels(const Pixels& pixels, int red, int green, int blue, int tolerance = 8);

// A top-level window another process has on the screen: where it is, and
// whether it is a dialog, as a message box is.
struct ProcessWindow {
  int x = 0, y = 0, width = 0, height = 0;
  bool dialog = false;
};
// The windows `process` shows now, as the X server knows them.
std::vector<ProcessWindow> WindowsShownBy(pid_t process);

// The message boxes shown now, in the order GTK lists them, and the text
// of one.
std::vector<GtkDialog*> ShownMessageBoxes();
std::string MessageText(GtkDialog* box);

// Runs `tick` on the main loop every `milliseconds` while it lives.
class Ticker {
 public:
  Ticker(unsigned milliseconds, std::function<void()> tick);
  void Stop() { source_.reset(); }

 private:
  static gboolean Tick(gpointer self);
  std::function<void()> tick_;
  platform::SourceId source_;
};

// Answers every message box that opens while it lives with OK, recording
// each box's title and text.
class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer();
  ~MessageBoxAnswerer();
  struct Seen {
    std::string title;
    std::string text;
  };
  const std::vector<Seen>& seen() const { return seen_; }

 private:
  static gboolean Poll(gpointer self);
  platform::SourceId poll_;
  std::vector<Seen> seen_;
};

// Property `name` of X window `window` as 32-bit items of `type` (an
// atom); empty when the window has none. Xlib's types by their own names,
// so that this header brings no Xlib macros into the tests.
std::vector<unsigned long> WindowProperty(::_XDisplay* display, unsigned long window, const char* name,
                                          unsigned long type);

}  // namespace onebook::testing
