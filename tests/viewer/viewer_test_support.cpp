/*
 * Gives viewer tests blocking calls for work that GTK, WebKit and the X server do asynchronously.
 * PumpUntil is the base: script results, snapshots, GTK 4 input and list clicks are waited for by
 * running the main loop until a condition holds. Input is built in two ways: under GTK 4 it goes
 * out through XTest and ArrivalWatch waits for it to come back as events, while under GTK 3
 * GdkEvents are built by hand and handled before Deliver returns. The other helpers read back
 * pixels, widget state and X properties. main() starts GoogleTest and GTK, then publishes the
 * extension folder through g_extension for as long as the tests run.
 */
#include "tests/viewer/viewer_test_support.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <optional>
#include <cstdlib>
#include <thread>

#include "platform/file_system.h"
#include "tests/support/test_support.h"
#include "viewer/web_extension_folder.h"

// Last: Xlib's macros (None, Status, Bool) clash with names in the headers
// above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#if GTK_CHECK_VERSION(4, 0, 0)
#include <gdk/x11/gdkx.h>
#else
#include <gdk/gdkx.h>
#endif

namespace onebook::testing {
namespace {
// Borrowed from a local of main() and set only around RUN_ALL_TESTS. ExtensionFolder()
// dereferences it unchecked, so it may be called from a running test but not from a static
// initializer.
viewer::WebExtensionFolder* g_extension = nullptr;

::Display* XDisplayOfGdk() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }
}  // namespace

const std::string& ExtensionFolder() { return g_extension->path(); }

std::string ViewerBook(const std::vector<std::pair<std::string, std::string>>& entries) {
  return BookAfter(platform::ReadWholeFile(ONEBOOK_VIEWER), entries);
}

// `done` is asked before any event runs, so a condition that already holds returns at once. The
// deadline is looked at between iterations only: a handler that blocks can overrun it.
bool PumpUntil(const std::function<bool()>& done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The iteration must not block, or with no event coming it would sleep past the deadline. The
    // short sleep is taken only when nothing was ready, which keeps the wait from spinning the
    // processor.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The condition never holds, so the loop runs for the whole time and the false it returns carries
// no meaning.
void Settle(double seconds) { PumpUntil([] { return false; }, seconds); }

// Makes the asynchronous call look synchronous: the callback runs inside PumpUntil on this same
// thread and fills `result` on this stack frame, so no locking is needed.
std::string EvaluateScript(WebKitWebView* view, const std::string& script) {
  struct Result {
    bool done = false;
    std::string text;
  } result;
  // Length -1 means the script ends at its NUL. The null world name runs it in the page's own
  // script world, where it sees the page's globals.
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* async, gpointer data) {
        auto* out = static_cast<Result*>(data);
        GError* error = nullptr;
        // Yields either a value the caller must release or null with `error` set.
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error);
        if (value != nullptr) {
          char* text = jsc_value_to_string(value);
          out->text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          // A script that throws comes back through the same string, so a test that compares the
          // result fails with the reason in its output.
          out->text = std::string("error: ") + (error ? error->message : "?");
          g_clear_error(&error);
        }
        out->done = true;
      },
      &result);
  PumpUntil([&] { return result.done; });
  return result.text;
}

// Waits as EvaluateScript does. When WebKit reports an error, `picture` stays null and the handle
// returned is empty.
Pixels Snapshot(WebKitWebView* view) {
  struct Result {
    bool done = false;
    GdkPixbuf* picture = nullptr;
  } result;
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* async, gpointer data) {
        auto* out = static_cast<Result*>(data);
#if GTK_CHECK_VERSION(4, 0, 0)
        if (GdkTexture* texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), async, nullptr)) {
          // The pixbuf is a separate object with its own reference, so the texture can be released
          // here; Adopt later takes over the pixbuf's reference.
          out->picture = gdk_pixbuf_get_from_texture(texture);
          g_object_unref(texture);
        }
#else
        if (cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), async, nullptr)) {
          // The width and height getters below work on image surfaces only; a surface of another
          // type leaves the picture null.
          if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
            out->picture = gdk_pixbuf_get_from_surface(surface, 0, 0, cairo_image_surface_get_width(surface),
                                                       cairo_image_surface_get_height(surface));
          cairo_surface_destroy(surface);
        }
#endif
        out->done = true;
      },
      &result);
  PumpUntil([&] { return result.done; });
  return Pixels::Adopt(result.picture);
}

int CountPixels(const Pixels& picture, const std::function<bool(int red, int green, int blue)>& test) {
  // A missing picture counts as 0, the same as a picture with no match. A test that expects 0
  // should check the picture itself too.
  if (!picture) return 0;
  int count = 0;
  GdkPixbuf* pixels = picture.get();
  // 3 without alpha and 4 with it; the step between pixels follows, and the alpha byte is not
  // passed to `test`.
  const int channels = gdk_pixbuf_get_n_channels(pixels);
  for (int y = 0; y < gdk_pixbuf_get_height(pixels); ++y) {
    // Rows may be padded, so they are found by rowstride, not by width times channels. With 5
    // pixels of 3 channels a row holds 15 bytes but may have a stride of 16: row 2 then starts at
    // byte 32, and its pixel 3 at byte 41. The cast makes the product wider than int before it is
    // computed.
    const guint8* row = gdk_pixbuf_get_pixels(pixels) + static_cast<ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(pixels);
    for (int x = 0; x < gdk_pixbuf_get_width(pixels); ++x) {
      const guint8* pixel = row + static_cast<ptrdiff_t>(x) * channels;
      if (test(pixel[0], pixel[1], pixel[2])) ++count;
    }
  }
  return count;
}

// The bounds are exclusive. (255, 255, 0) passes; white (255, 255, 255) fails on blue, and a red
// of exactly 200 fails too.
bool IsHitMark(int red, int green, int blue) { return red > 200 && green > 200 && blue < 80; }

void SavePng(const Pixels& picture, const std::string& path) {
  // The first nullptr declines the error report, so a failed save goes unnoticed; the second ends
  // the list of PNG options. A null picture writes no file.
  if (picture) gdk_pixbuf_save(picture.get(), path.c_str(), "png", nullptr, nullptr);
}

std::string TitleOf(GtkWindow* window) {
  const char* title = gtk_window_get_title(window);
  // GTK returns null for a window with no title, and a std::string must not be built from null.
  return title != nullptr ? title : "";
}

// With several matches the first in GTK's list wins. The list is the caller's to free but its
// windows are not, so the pointer returned is borrowed.
GtkWindow* VisibleWindowTitled(const std::string& title) {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = windows; item != nullptr && found == nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (TitleOf(window) == title && gtk_widget_get_visible(GTK_WIDGET(window))) found = window;
  }
  g_list_free(windows);
  return found;
}

#if GTK_CHECK_VERSION(4, 0, 0)
namespace {

::Window XWindowOf(GtkWidget* widget) {
  // Takes the nearest native ancestor, which for a widget inside a popover is the popover and not
  // the window. It must be realized, since it has no surface before that.
  return gdk_x11_surface_get_xid(gtk_native_get_surface(gtk_widget_get_native(widget)));
}

// Where (x, y) of `widget` stands on the screen.
std::pair<int, int> ScreenPointOf(GtkWidget* widget, double x, double y) {
  // Goes through three coordinate systems: the widget's, the native's and the surface's, and from
  // there to the root window. For (40, 40) in a widget placed at (10, 20), with a surface
  // transform of (12, 12), the surface point is (62, 72); an X window at (100, 0) puts it at (162,
  // 72) on the screen.
  GtkNative* native = gtk_widget_get_native(widget);
  double in_native_x = 0, in_native_y = 0, surface_x = 0, surface_y = 0;
  gtk_widget_translate_coordinates(widget, GTK_WIDGET(native), x, y, &in_native_x, &in_native_y);
  // The offset of the native widget within its surface, which is not zero when GTK draws shadows
  // around the window.
  gtk_native_get_surface_transform(native, &surface_x, &surface_y);
  ::Display* display = XDisplayOfGdk();
  ::Window child = 0;
  int screen_x = 0, screen_y = 0;
  XTranslateCoordinates(display, XWindowOf(widget), DefaultRootWindow(display),
                        static_cast<int>(in_native_x + surface_x), static_cast<int>(in_native_y + surface_y),
                        &screen_x, &screen_y, &child);
  return {screen_x, screen_y};
}

// Counts the events that reach `widget`'s window, seen before any widget
// handles them: input sent through the X server arrives later, and the
// sender waits for it to have been handled. A window that goes on a press
// (a splash) sees no release.
class ArrivalWatch {
 public:
  // Both handles hold references, so the window and the controller stay valid for the destructor
  // even when the input sent closes the window.
  explicit ArrivalWatch(GtkWidget* widget)
      : window_(platform::GObjectHandle<GtkWidget>::Share(GTK_WIDGET(gtk_widget_get_native(widget)))),
        watch_(platform::GObjectHandle<GtkEventController>::Adopt(gtk_event_controller_legacy_new())) {
    // In the capture phase the window sees an event on its way down, before a child can claim it
    // and stop it.
    gtk_event_controller_set_propagation_phase(watch_.get(), GTK_PHASE_CAPTURE);
    g_signal_connect(watch_.get(), "event", G_CALLBACK(OnEvent), this);
    // The window takes a reference of its own.
    gtk_widget_add_controller(window_.get(), GTK_EVENT_CONTROLLER(g_object_ref(watch_.get())));
  }
  ~ArrivalWatch() {
    // The controller may outlive this object through the window's reference, so the handler that
    // points here has to go first.
    g_signal_handlers_disconnect_by_data(watch_.get(), this);
    // A window that has been torn down may have dropped its controllers already; removing one it
    // no longer has would be an error.
    if (gtk_event_controller_get_widget(watch_.get()) == window_.get())
      gtk_widget_remove_controller(window_.get(), watch_.get());
  }
  // The signal handler holds this object's address, so a copy would not be the one counting.
  ArrivalWatch(const ArrivalWatch&) = delete;
  ArrivalWatch& operator=(const ArrivalWatch&) = delete;

  // Pumps until `count` events of type `first` have come, then for a
  // moment more until as many of `then` (a release) have.
  void Await(GdkEventType first, int count, std::optional<GdkEventType> then = std::nullopt) {
    // Xlib buffers requests; this sends the faked input to the server before the wait starts.
    XFlush(XDisplayOfGdk());
    // The result is not looked at: when the events do not come within 5 seconds the test goes on,
    // and its own checks show what is missing.
    PumpUntil([&] { return seen_[first] >= count; }, 5);
    // The wait is short because the release may never come, and that must not cost the full 5
    // seconds.
    if (then) PumpUntil([&] { return seen_[*then] >= count; }, 0.5);
    // Runs what the handlers left ready to run, so the caller finds the effects of the input in
    // place.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

 private:
  // Returning FALSE lets the event travel on to the widgets; the watch only counts.
  static gboolean OnEvent(GtkEventControllerLegacy*, GdkEvent* event, gpointer self) {
    ++static_cast<ArrivalWatch*>(self)->seen_[gdk_event_get_event_type(event)];
    return FALSE;
  }
  platform::GObjectHandle<GtkWidget> window_;
  platform::GObjectHandle<GtkEventController> watch_;
  // Counted from the moment the watch is attached, so it must be made before the input is sent. A
  // type not yet seen starts at 0.
  std::map<GdkEventType, int> seen_;
};

// The X key codes of the modifier keys `modifiers` names.
std::vector<KeyCode> ModifierKeys(guint modifiers) {
  ::Display* display = XDisplayOfGdk();
  // Only Control, Shift and Alt are handled, by their left-hand keys; other bits in the mask are
  // ignored.
  std::vector<KeyCode> keys;
  if (modifiers & GDK_CONTROL_MASK) keys.push_back(XKeysymToKeycode(display, XK_Control_L));
  if (modifiers & GDK_SHIFT_MASK) keys.push_back(XKeysymToKeycode(display, XK_Shift_L));
  if (modifiers & GDK_ALT_MASK) keys.push_back(XKeysymToKeycode(display, XK_Alt_L));
  return keys;
}

// A faked press changes the key state of the whole X server. Each call with `down` true needs one
// with false for the same keys, or the modifier stays held for the input that follows.
void PressKeys(const std::vector<KeyCode>& keys, bool down) {
  for (KeyCode key : keys) XTestFakeKeyEvent(XDisplayOfGdk(), key, down, CurrentTime);
}

// Mouse button `button` pressed and released at (x, y) of `widget`,
// `times` times, with `modifiers` held.
void SendClicks(GtkWidget* widget, guint button, double x, double y, int times, guint modifiers) {
  ::Display* display = XDisplayOfGdk();
  // Worked out before anything is sent, since a click may move or close the window.
  auto [screen_x, screen_y] = ScreenPointOf(widget, x, y);
  ArrivalWatch watch(widget);
  std::vector<KeyCode> held = ModifierKeys(modifiers);
  // Button events land where the pointer is, so it is moved first. Screen -1 means the screen the
  // pointer is on.
  XTestFakeMotionEvent(display, -1, screen_x, screen_y, CurrentTime);
  PressKeys(held, true);
  // Nothing is waited for between the clicks, so two of them arrive close together at one point
  // and GTK makes the double click itself.
  for (int i = 0; i < times; ++i) {
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
  }
  // Released before the wait, so no modifier is still down while handlers run.
  PressKeys(held, false);
  // The wheel's buttons come as scrolling.
  if (button >= 4 && button <= 7)
    watch.Await(GDK_SCROLL, 1);
  else
    watch.Await(GDK_BUTTON_PRESS, times, GDK_BUTTON_RELEASE);
}

}  // namespace

// XTest input has no target window: the server gives it to whichever window has the input focus.
// The focus is therefore set first, on the same connection, which keeps the requests in order.
void SendKey(GtkWindow* window, guint keyval, guint modifiers) {
  ::Display* display = XDisplayOfGdk();
  // Key values are X key symbols; one on a key's second level needs Shift.
  KeyCode key = XKeysymToKeycode(display, keyval);
  // On a US layout 'A' shares a key with 'a': level 0 gives 'a', level 1 gives 'A', so Shift is
  // added. For 'a' itself level 0 already matches and the modifiers stay as they were.
  if (key != 0 && XkbKeycodeToKeysym(display, key, 0, 0) != keyval && XkbKeycodeToKeysym(display, key, 0, 1) == keyval)
    modifiers |= GDK_SHIFT_MASK;
  ArrivalWatch watch(GTK_WIDGET(window));
  XSetInputFocus(display, XWindowOf(GTK_WIDGET(window)), RevertToPointerRoot, CurrentTime);
  std::vector<KeyCode> held = ModifierKeys(modifiers);
  PressKeys(held, true);
  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  PressKeys(held, false);
  // The modifiers come as keys too.
  const int keys = 1 + static_cast<int>(held.size());
  // Control+Shift with a letter makes 1 + 2 = 3 presses and as many releases; waiting for one
  // press would return before the letter had arrived.
  watch.Await(GDK_KEY_PRESS, keys, GDK_KEY_RELEASE);
}

void SendButton(GtkWidget* widget, guint button, bool twice) {
  SendClicks(widget, button, 40, 40, twice ? 2 : 1, 0);
}

void SendScroll(GtkWidget* widget, GdkScrollDirection direction, guint modifiers) {
  // X's wheel buttons: 4 up, 5 down, 6 left, 7 right.
  guint button = direction == GDK_SCROLL_UP     ? 4
                 : direction == GDK_SCROLL_DOWN ? 5
                 : direction == GDK_SCROLL_LEFT ? 6
                                                : 7;
  // One press and release of a wheel button is one step. A direction other than up, down or left
  // ends up as button 7.
  SendClicks(widget, button, 40, 40, 1, modifiers);
}

void ClickAt(GtkWidget* widget, double x, double y) { SendClicks(widget, 1, x, y, 1, 0); }

Pixels ScreenPixels(int x, int y, int width, int height) {
  ::Display* display = XDisplayOfGdk();
  XSync(display, False);  // everything asked of the server so far is done
  // Reads the root window, so the picture holds whatever lies on top at that place. The rectangle
  // must lie within the root window.
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  auto picture = Pixels::Adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
  // The masks tell where each channel sits in a pixel, and the count of trailing zeros is the
  // shift that brings it down. With a red mask of 0xff0000 the shift is 16, so pixel 0x12ab34
  // gives red 0x12, and likewise green 0xab and blue 0x34. The values span 0 to 255 only when each
  // mask is 8 bits wide.
  const int red_shift = __builtin_ctzl(image->red_mask), green_shift = __builtin_ctzl(image->green_mask),
            blue_shift = __builtin_ctzl(image->blue_mask);
  for (int row = 0; row < height; ++row) {
    // Starts each row from the stride, because the 3-byte steps below end before any padding.
    guint8* out = gdk_pixbuf_get_pixels(picture.get()) + static_cast<ptrdiff_t>(row) * gdk_pixbuf_get_rowstride(picture.get());
    for (int column = 0; column < width; ++column, out += 3) {
      unsigned long pixel = XGetPixel(image, column, row);
      out[0] = static_cast<guint8>((pixel & image->red_mask) >> red_shift);
      out[1] = static_cast<guint8>((pixel & image->green_mask) >> green_shift);
      out[2] = static_cast<guint8>((pixel & image->blue_mask) >> blue_shift);
    }
  }
  // Frees the pixel data along with the image structure.
  XDestroyImage(image);
  return picture;
}

// Reads from the screen and not from the widget, so another window covering it shows in the
// picture.
Pixels WidgetPixels(GtkWidget* widget) {
  auto [x, y] = ScreenPointOf(widget, 0, 0);
  return ScreenPixels(x, y, gtk_widget_get_width(widget), gtk_widget_get_height(widget));
}

#else
namespace {

GdkSeat* Seat() { return gdk_display_get_default_seat(gdk_display_get_default()); }

// Takes ownership of `event`. Freeing it also drops the reference on its window, which is why the
// code that builds events puts g_object_ref around that window.
void Deliver(GdkEvent* event) {
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace

// The modifiers travel only in the event's state: no press of a modifier key is sent, and Shift is
// not added for a second-level key as in the GTK 4 build.
void SendKey(GtkWindow* window, guint keyval, guint modifiers) {
  // Key bindings look the key up by its hardware code.
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // One key value can sit on several keys or groups; the first entry is used. With no entry,
  // `count` leaves the code and the group at 0.
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = modifiers;
    event->key.keyval = keyval;
    event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    event->key.group = count > 0 ? static_cast<guint8>(keys[0].group) : 0;
    gdk_event_set_device(event, gdk_seat_get_keyboard(Seat()));
    Deliver(event);
  }
  g_free(keys);
}

namespace {

// A pointer event of `type` aimed at `widget`; the caller fills in the rest.
GdkEvent* PointerEvent(GdkEventType type, GtkWidget* widget) {
  // The window exists only once the widget is realized, so the widget must have been shown or
  // realized before input is aimed at it.
  GdkEvent* event = gdk_event_new(type);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  gdk_event_set_device(event, gdk_seat_get_pointer(Seat()));
  return event;
}

// Mouse button `button` pressed or released at (x, y) of `widget`; a
// release says the button was held, as the display does.
void DeliverButton(GdkEventType type, GtkWidget* widget, guint button, double x, double y) {
  GdkEvent* event = PointerEvent(type, widget);
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = x;
  event->button.y = y;
  event->button.button = button;
  // Shifting the first button's mask gives the others: button 3 shifts by 2, which is
  // GDK_BUTTON3_MASK. GDK has such masks for buttons 1 to 5 only, hence the range check.
  if (type == GDK_BUTTON_RELEASE && button >= 1 && button <= 5) event->button.state = GDK_BUTTON1_MASK << (button - 1);
  Deliver(event);
}

}  // namespace

void SendButton(GtkWidget* widget, guint button, bool twice) {
  std::vector<GdkEventType> types = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE};
  // GDK adds the double-click event when it reads presses from the display. These events skip that
  // stage, so the full sequence is spelled out: the second press comes first, then the double
  // click, then the release.
  if (twice) types = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE};
  for (GdkEventType type : types) DeliverButton(type, widget, button, 40, 40);
}

void SendScroll(GtkWidget* widget, GdkScrollDirection direction, guint modifiers) {
  GdkEvent* event = PointerEvent(GDK_SCROLL, widget);
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = 40;
  event->scroll.y = 40;
  event->scroll.state = modifiers;
  // A discrete step with a direction, not a smooth scroll, so no deltas are set.
  event->scroll.direction = direction;
  Deliver(event);
}

void ClickAt(GtkWidget* widget, double x, double y) {
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) DeliverButton(type, widget, 1, x, y);
}

Pixels ScreenPixels(int x, int y, int width, int height) {
  GdkDisplay* display = gdk_display_get_default();
  gdk_display_sync(display);  // everything asked of the server so far is done
  // The handle is null when GDK can't read the rectangle.
  return Pixels::Adopt(gdk_pixbuf_get_from_window(gdk_screen_get_root_window(gdk_display_get_default_screen(display)),
                                                  x, y, width, height));
}

Pixels WidgetPixels(GtkWidget* widget) {
  int x = 0, y = 0;
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  // A widget may have no window of its own, so its corner is translated to the top-level widget
  // and the pixels are taken from that widget's window.
  gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y);
  gdk_display_sync(gdk_display_get_default());
  return Pixels::Adopt(gdk_pixbuf_get_from_window(gtk_widget_get_window(toplevel), x, y,
                                                  gtk_widget_get_allocated_width(widget),
                                                  gtk_widget_get_allocated_height(widget)));
}

#endif

// Emits the signal directly, with no pointer event. Nothing here checks that the button is visible
// or sensitive, so a test that cares about that must ask separately.
void PressButton(GtkWidget* button) { g_signal_emit_by_name(button, "clicked"); }

bool ClickListRow(GtkWidget* list, int row) {
  GtkTreeView* tree = GTK_TREE_VIEW(list);
  GdkRectangle area{};
  // Refreshes `area` each time it is called. The height stays 0 while the row does not exist or is
  // not laid out, which is what the wait below tests.
  auto laid_out = [&] {
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_get_cell_area(tree, path, gtk_tree_view_get_column(tree, 0), &area);
    gtk_tree_path_free(path);
    return area.height > 0;
  };
  // Rows added or refilled are measured while idle: the row's place is
  // read once the list has settled.
  if (!PumpUntil(laid_out)) return false;
  Settle(0.2);
  // Called for its effect on `area`: rows above may have been measured during the settling and
  // have moved this one.
  laid_out();
  // A point 8 pixels into the first column and halfway down the row: a cell at (0, 48) with height
  // 24 is clicked at (8, 60).
  const double x = area.x + 8, y = area.y + area.height / 2.0;
#if GTK_CHECK_VERSION(4, 0, 0)
  int widget_x = 0, widget_y = 0;
  // The cell area is in bin window coordinates, which leave out the column headers and follow the
  // scrolling, while ClickAt expects widget coordinates.
  gtk_tree_view_convert_bin_window_to_widget_coords(tree, static_cast<int>(x), static_cast<int>(y), &widget_x,
                                                    &widget_y);
  ClickAt(list, widget_x, widget_y);
#else
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // The rows are drawn in the tree's bin window and x and y count from it, so the event names
    // that window and not the widget's, which DeliverButton would use.
    event->button.window = GDK_WINDOW(g_object_ref(gtk_tree_view_get_bin_window(tree)));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.button = 1;
    if (type == GDK_BUTTON_RELEASE) event->button.state = GDK_BUTTON1_MASK;
    gdk_event_set_device(event, gdk_seat_get_pointer(Seat()));
    Deliver(event);
  }
#endif
  return true;
}

void GiveKeyboardFocus(GtkWindow* window, GtkWidget* widget) {
#if GTK_CHECK_VERSION(4, 0, 0)
  ::Display* display = XDisplayOfGdk();
  XSetInputFocus(display, XWindowOf(GTK_WIDGET(window)), RevertToPointerRoot, CurrentTime);
  XFlush(display);
  // The window becomes active only when the server's focus event comes back through the main loop.
  PumpUntil([&] { return gtk_window_is_active(window); }, 5);
#else
  // Stands in for the focus event that the display would send; GTK handles it before Deliver
  // returns, so no wait is needed.
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = TRUE;
  gdk_event_set_device(event, gdk_seat_get_keyboard(Seat()));
  Deliver(event);
#endif
  gtk_widget_grab_focus(widget);
}

bool HoldsFocus(GtkWidget* widget) {
#if GTK_CHECK_VERSION(4, 0, 0)
  GtkRoot* root = gtk_widget_get_root(widget);
  GtkWidget* focus = root != nullptr ? gtk_root_get_focus(root) : nullptr;
  // The second argument is the ancestor: this asks whether the focus lies inside `widget`. Only
  // the window's focus widget is compared, so it can hold while the window is inactive.
  return focus != nullptr && (focus == widget || gtk_widget_is_ancestor(focus, widget));
#else
  // Needs the window to have the input focus as well, which GiveKeyboardFocus arranges.
  return gtk_widget_has_focus(widget);
#endif
}

// Null means that no cursor was set here and the inherited one shows.
bool ShowsOwnCursor(GtkWindow* window) {
#if GTK_CHECK_VERSION(4, 0, 0)
  return gtk_widget_get_cursor(GTK_WIDGET(window)) != nullptr;
#else
  return gdk_window_get_cursor(gtk_widget_get_window(GTK_WIDGET(window))) != nullptr;
#endif
}

std::string TooltipOf(GtkWidget* widget) {
#if GTK_CHECK_VERSION(4, 0, 0)
  // In GTK 4 the text belongs to the widget and must not be freed; GTK 3 returns a copy that must
  // be.
  const char* text = gtk_widget_get_tooltip_text(widget);
  return text != nullptr ? text : "";
#else
  gchar* text = gtk_widget_get_tooltip_text(widget);
  std::string tooltip = text != nullptr ? text : "";
  g_free(text);
  return tooltip;
#endif
}

bool AccessibleNameIs(GtkWidget* widget, const std::string& name) {
#if GTK_CHECK_VERSION(4, 0, 0)
  // GTK 4 lets only its test interface read an accessible property back.
  char* difference = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                        name.c_str());
  // Null means the label matched; otherwise the function returns an allocated text.
  bool same = difference == nullptr;
  g_free(difference);
  return same;
#else
  const char* shown = atk_object_get_name(gtk_widget_get_accessible(widget));
  // A missing name compares as empty, which HasAccessibleName relies on.
  return name == (shown != nullptr ? shown : "");
#endif
}

bool HasAccessibleName(GtkWidget* widget) {
#if GTK_CHECK_VERSION(4, 0, 0)
  // A label can be set and still be empty, so being present is not enough.
  return gtk_test_accessible_has_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL) &&
         !AccessibleNameIs(widget, "");
#else
  return !AccessibleNameIs(widget, "");
#endif
}

// `root` itself is not tested, and a subtype of `type` counts as a match. Each child is tested
// before its own descendants, and those before the next sibling.
GtkWidget* FirstDescendantOfType(GtkWidget* root, GType type) {
#if GTK_CHECK_VERSION(4, 0, 0)
  for (GtkWidget* child = gtk_widget_get_first_child(root); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(child, type)) return child;
    if (GtkWidget* found = FirstDescendantOfType(child, type)) return found;
  }
  return nullptr;
#else
  // Only containers have children in GTK 3. Their internal children are not listed, so those are
  // not found.
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(child->data, type))
      found = GTK_WIDGET(child->data);
    else
      found = FirstDescendantOfType(GTK_WIDGET(child->data), type);
  }
  g_list_free(children);
  return found;
#endif
}

namespace {

::Window XWindowOfWindow(GtkWindow* window) {
#if GTK_CHECK_VERSION(4, 0, 0)
  return XWindowOf(GTK_WIDGET(window));
#else
  return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)));
#endif
}

}  // namespace

ScreenPlace PlaceOnScreen(GtkWindow* window) {
  ::Display* display = XDisplayOfGdk();
  ::Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  ScreenPlace place;
  // On failure the place returned is all zeros.
  if (XGetGeometry(display, XWindowOfWindow(window), &root, &x, &y, &width, &height, &border, &depth) == 0)
    return place;
  // The x and y from XGetGeometry are relative to the parent window, which need not be the root,
  // so the window's own (0, 0) is translated instead.
  XTranslateCoordinates(display, XWindowOfWindow(window), root, 0, 0, &place.x, &place.y, &child);
  place.width = static_cast<int>(width);
  place.height = static_cast<int>(height);
  return place;
}

std::vector<unsigned long> XPropertyOf(GtkWindow* window, const char* name, const char* type) {
  ::Display* display = XDisplayOfGdk();
  // Atoms that do not exist yet are created by the lookup, so a property or type name nobody uses
  // gives an empty result and no error.
  return WindowProperty(display, XWindowOfWindow(window), name, XInternAtom(display, type, False));
}

std::string AtomName(unsigned long atom) {
  char* name = XGetAtomName(XDisplayOfGdk(), atom);
  std::string value = name != nullptr ? name : "";
  if (name != nullptr) XFree(name);
  return value;
}

// `name_` keeps the pointer and not a copy: the name must outlive this object, as a string literal
// does.
EnvironmentOverride::EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  // Tells a variable that was unset from one set to an empty string, so that the destructor can
  // restore either state.
  had_old_ = old != nullptr;
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  if (old) old_ = old;
  setenv(name, value.c_str(), 1);
}

// Overrides of one variable must end in the reverse order of their making, as nested scopes do,
// for the first value to come back.
EnvironmentOverride::~EnvironmentOverride() {
  if (had_old_)
    setenv(name_, old_.c_str(), 1);
  else
    unsetenv(name_);
}

// Each channel is judged by itself and the bounds are inclusive. For red 255 with a tolerance of
// 8, 247 still counts and 246 does not.
int CountPixels(const Pixels& pixels, int red, int green, int blue, int tolerance) {
  return CountPixels(pixels, [=](int r, int g, int b) {
    return std::abs(r - red) <= tolerance && std::abs(g - green) <= tolerance && std::abs(b - blue) <= tolerance;
  });
}

std::vector<unsigned long> WindowProperty(::_XDisplay* display, unsigned long window, const char* name,
                                          unsigned long type) {
  Atom actual_type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  // The length is in 32-bit units, so at most 64 items are read. When the property is missing or
  // has another type the call still succeeds, hence the checks on type and format. Xlib hands out
  // format 32 items as an array of long, 8 bytes each on 64-bit Linux, so the data is read as
  // unsigned long.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type, &actual_type,
                         &format, &count, &left, &data) == Success &&
      actual_type == type && format == 32)
    items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
  // Xlib may allocate the buffer even when the items were not wanted, so it is freed on both
  // paths.
  if (data != nullptr) XFree(data);
  return items;
}


std::vector<ProcessWindow> WindowsShownBy(pid_t process) {
  GdkDisplay* gdk_display = gdk_display_get_default();
  ::Display* display = gdk_x11_display_get_xdisplay(gdk_display);
  const Atom dialog_type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  std::vector<ProcessWindow> shown;
  // No window manager runs under the tests: every top-level window is a
  // child of the root. One may go while it is looked at; its errors are
  // ignored.
  gdk_x11_display_error_trap_push(gdk_display);
  ::Window root = DefaultRootWindow(display), parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  // The children come in stacking order, the lowest first, and the result keeps that order.
  if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      // A window that has gone gives 0 here and is skipped; so is one that is not mapped.
      if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
        continue;
      std::vector<unsigned long> owner = WindowProperty(display, children[i], "_NET_WM_PID", XA_CARDINAL);
      // The process id is a property set by the program itself; a window without it belongs to
      // nobody and is left out.
      if (owner.empty() || owner[0] != static_cast<unsigned long>(process)) continue;
      std::vector<unsigned long> types = WindowProperty(display, children[i], "_NET_WM_WINDOW_TYPE", XA_ATOM);
      // The position is relative to the parent, which is the root here, so it is a screen
      // position. A window may list several types, and a dialog entry anywhere among them counts.
      shown.push_back({attributes.x, attributes.y, attributes.width, attributes.height,
                       std::find(types.begin(), types.end(), dialog_type) != types.end()});
    }
  }
  if (children != nullptr) XFree(children);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  return shown;
}

// Finds GtkMessageDialog and its subclasses only. The pointers are borrowed and go stale once a
// box is destroyed.
std::vector<GtkDialog*> ShownMessageBoxes() {
  std::vector<GtkDialog*> boxes;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next)
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      boxes.push_back(GTK_DIALOG(item->data));
  g_list_free(windows);
  return boxes;
}

std::string MessageText(GtkDialog* box) {
  gchar* text = nullptr;
  // Reads the primary text only, not the secondary one. The property getter returns a copy, freed
  // below.
  g_object_get(box, "text", &text, nullptr);
  std::string value = text != nullptr ? text : "";
  g_free(text);
  return value;
}

// GLib keeps `this` as the callback's data, so the object must stay at its address while the timer
// runs. `tick_` is declared before `source_`: it is ready before the timeout is registered, and is
// destroyed after it.
Ticker::Ticker(unsigned milliseconds, std::function<void()> tick)
    : tick_(std::move(tick)), source_(g_timeout_add(milliseconds, Tick, this)) {}

gboolean Ticker::Tick(gpointer self) {
  static_cast<Ticker*>(self)->tick_();
  return G_SOURCE_CONTINUE;
}

// A timeout also fires in the nested main loop of a modal dialog, so a box is answered even while
// the code that opened it is still waiting.
MessageBoxAnswerer::MessageBoxAnswerer() : poll_(g_timeout_add(20, Poll, this)) {}

gboolean MessageBoxAnswerer::Poll(gpointer self) {
  auto* answerer = static_cast<MessageBoxAnswerer*>(self);
  for (GtkDialog* box : ShownMessageBoxes()) {
    // Recorded before the response, whose handlers may destroy the box. A box still visible at the
    // next poll is recorded and answered again.
    answerer->seen_.push_back({TitleOf(GTK_WINDOW(box)), MessageText(box)});
    gtk_dialog_response(box, GTK_RESPONSE_OK);
  }
  return G_SOURCE_CONTINUE;
}

MessageBoxAnswerer::~MessageBoxAnswerer() = default;

}  // namespace onebook::testing

// GoogleTest goes first and takes its own flags out of the arguments before GTK sees them.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_init();
#else
  gtk_init(&argc, &argv);
#endif
  // GLib settles the temporary folder once, on first use, and WebKit
  // compiles the windows' content filters there. Tests that point TMPDIR
  // at a folder of their own, removed after them, must not be the first
  // to ask, or every later window's filter fails to compile.
  g_get_tmp_dir();
  // Lives on main()'s stack through the whole run, so every test shares one folder.
  onebook::viewer::WebExtensionFolder extension;
  onebook::testing::g_extension = &extension;
  int result = RUN_ALL_TESTS();
  // Cleared before `extension` is destroyed on return, so the pointer never dangles.
  onebook::testing::g_extension = nullptr;
  return result;
}
