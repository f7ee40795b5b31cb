#include "tests/viewer/viewer_test_support.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/file_system.h"
#include "tests/support/test_support.h"
#include "viewer/web_extension_folder.h"

// Last: Xlib's macros (None, Status, Bool) clash with names in the headers
// above.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>

namespace onebook::testing {
namespace {
viewer::WebExtensionFolder* g_extension = nullptr;
}

const std::string& ExtensionFolder() { return g_extension->path(); }

std::string ViewerBook(const std::vector<std::pair<std::string, std::string>>& entries) {
  return BookAfter(platform::ReadWholeFile(ONEBOOK_VIEWER), entries);
}

bool PumpUntil(const std::function<bool()>& done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void Settle(double seconds) { PumpUntil([] { return false; }, seconds); }

std::string EvaluateScript(WebKitWebView* view, const std::string& script) {
  struct Result {
    bool done = false;
    std::string text;
  } result;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* async, gpointer data) {
        auto* out = static_cast<Result*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error);
        if (value != nullptr) {
          char* text = jsc_value_to_string(value);
          out->text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          out->text = std::string("error: ") + (error ? error->message : "?");
          g_clear_error(&error);
        }
        out->done = true;
      },
      &result);
  PumpUntil([&] { return result.done; });
  return result.text;
}

Pixels Snapshot(WebKitWebView* view) {
  struct Result {
    bool done = false;
    GdkPixbuf* picture = nullptr;
  } result;
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* async, gpointer data) {
        auto* out = static_cast<Result*>(data);
        if (cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), async, nullptr)) {
          if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
            out->picture = gdk_pixbuf_get_from_surface(surface, 0, 0, cairo_image_surface_get_width(surface),
                                                       cairo_image_surface_get_height(surface));
          cairo_surface_destroy(surface);
        }
        out->done = true;
      },
      &result);
  PumpUntil([&] { return result.done; });
  return Pixels::Adopt(result.picture);
}

int CountPixels(const Pixels& picture, const std::function<bool(int red, int green, int blue)>& test) {
  if (!picture) return 0;
  int count = 0;
  GdkPixbuf* pixels = picture.get();
  const int channels = gdk_pixbuf_get_n_channels(pixels);
  for (int y = 0; y < gdk_pixbuf_get_height(pixels); ++y) {
    const guint8* row = gdk_pixbuf_get_pixels(pixels) + static_cast<ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(pixels);
    for (int x = 0; x < gdk_pixbuf_get_width(pixels); ++x) {
      const guint8* pixel = row + static_cast<ptrdiff_t>(x) * channels;
      if (test(pixel[0], pixel[1], pixel[2])) ++count;
    }
  }
  return count;
}

bool IsHitMark(int red, int green, int blue) { return red > 200 && green > 200 && blue < 80; }

void SavePng(const Pixels& picture, const std::string& path) {
  if (picture) gdk_pixbuf_save(picture.get(), path.c_str(), "png", nullptr, nullptr);
}

std::string TitleOf(GtkWindow* window) {
  const char* title = gtk_window_get_title(window);
  return title != nullptr ? title : "";
}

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

namespace {

GdkSeat* Seat() { return gdk_display_get_default_seat(gdk_display_get_default()); }

void Deliver(GdkEvent* event) {
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace

void SendKey(GtkWindow* window, guint keyval, guint modifiers) {
  // Key bindings look the key up by its hardware code.
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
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
  if (type == GDK_BUTTON_RELEASE && button >= 1 && button <= 5) event->button.state = GDK_BUTTON1_MASK << (button - 1);
  Deliver(event);
}

}  // namespace

void SendButton(GtkWidget* widget, guint button, bool twice) {
  std::vector<GdkEventType> types = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE};
  if (twice) types = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE};
  for (GdkEventType type : types) DeliverButton(type, widget, button, 40, 40);
}

void SendScroll(GtkWidget* widget, GdkScrollDirection direction, guint modifiers) {
  GdkEvent* event = PointerEvent(GDK_SCROLL, widget);
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = 40;
  event->scroll.y = 40;
  event->scroll.state = modifiers;
  event->scroll.direction = direction;
  Deliver(event);
}

EnvironmentOverride::EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  had_old_ = old != nullptr;
  if (old) old_ = old;
  setenv(name, value.c_str(), 1);
}

EnvironmentOverride::~EnvironmentOverride() {
  if (had_old_)
    setenv(name_, old_.c_str(), 1);
  else
    unsetenv(name_);
}

void ClickAt(GtkWidget* widget, double x, double y) {
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) DeliverButton(type, widget, 1, x, y);
}

Pixels ScreenPixels(int x, int y, int width, int height) {
  GdkDisplay* display = gdk_display_get_default();
  gdk_display_sync(display);  // everything asked of the server so far is done
  return Pixels::Adopt(gdk_pixbuf_get_from_window(gdk_screen_get_root_window(gdk_display_get_default_screen(display)),
                                                  x, y, width, height));
}

Pixels WidgetPixels(GtkWidget* widget) {
  int x = 0, y = 0;
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y);
  gdk_display_sync(gdk_display_get_default());
  return Pixels::Adopt(gdk_pixbuf_get_from_window(gtk_widget_get_window(toplevel), x, y,
                                                  gtk_widget_get_allocated_width(widget),
                                                  gtk_widget_get_allocated_height(widget)));
}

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
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type, &actual_type,
                         &format, &count, &left, &data) == Success &&
      actual_type == type && format == 32)
    items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
  if (data != nullptr) XFree(data);
  return items;
}


std::vector<ProcessWindow> WindowsShownBy(pid_t process) {
  GdkDisplay* gdk_display = gdk_display_get_default();
  ::Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const Atom dialog_type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  std::vector<ProcessWindow> shown;
  // No window manager runs under the tests: every top-level window is a
  // child of the root. One may go while it is looked at; its errors are
  // ignored.
  gdk_x11_display_error_trap_push(gdk_display);
  ::Window root = DefaultRootWindow(display), parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
        continue;
      std::vector<unsigned long> owner = WindowProperty(display, children[i], "_NET_WM_PID", XA_CARDINAL);
      if (owner.empty() || owner[0] != static_cast<unsigned long>(process)) continue;
      std::vector<unsigned long> types = WindowProperty(display, children[i], "_NET_WM_WINDOW_TYPE", XA_ATOM);
      shown.push_back({attributes.x, attributes.y, attributes.width, attributes.height,
                       std::find(types.begin(), types.end(), dialog_type) != types.end()});
    }
  }
  if (children != nullptr) XFree(children);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  return shown;
}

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
  g_object_get(box, "text", &text, nullptr);
  std::string value = text != nullptr ? text : "";
  g_free(text);
  return value;
}

Ticker::Ticker(unsigned milliseconds, std::function<void()> tick)
    : tick_(std::move(tick)), source_(g_timeout_add(milliseconds, Tick, this)) {}

gboolean Ticker::Tick(gpointer self) {
  static_cast<Ticker*>(self)->tick_();
  return G_SOURCE_CONTINUE;
}

MessageBoxAnswerer::MessageBoxAnswerer() : poll_(g_timeout_add(20, Poll, this)) {}

gboolean MessageBoxAnswerer::Poll(gpointer self) {
  auto* answerer = static_cast<MessageBoxAnswerer*>(self);
  for (GtkDialog* box : ShownMessageBoxes()) {
    answerer->seen_.push_back({TitleOf(GTK_WINDOW(box)), MessageText(box)});
    gtk_dialog_response(box, GTK_RESPONSE_OK);
  }
  return G_SOURCE_CONTINUE;
}

MessageBoxAnswerer::~MessageBoxAnswerer() = default;

}  // namespace onebook::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init(&argc, &argv);
  // GLib settles the temporary folder once, on first use, and WebKit
  // compiles the windows' content filters there. Tests that point TMPDIR
  // at a folder of their own, removed after them, must not be the first
  // to ask, or every later window's filter fails to compile.
  g_get_tmp_dir();
  onebook::viewer::WebExtensionFolder extension;
  onebook::testing::g_extension = &extension;
  int result = RUN_ALL_TESTS();
  onebook::testing::g_extension = nullptr;
  return result;
}
