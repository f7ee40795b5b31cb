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
  auto context = Glib::MainContext::get_default();
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!context->iteration(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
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

Glib::RefPtr<Gdk::Pixbuf> Snapshot(WebKitWebView* view) {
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
  return Glib::wrap(result.picture, false);
}

int CountPixels(const Glib::RefPtr<Gdk::Pixbuf>& picture, const std::function<bool(int red, int green, int blue)>& test) {
  if (!picture) return 0;
  int count = 0;
  const int channels = picture->get_n_channels();
  for (int y = 0; y < picture->get_height(); ++y) {
    const guint8* row = picture->get_pixels() + static_cast<ptrdiff_t>(y) * picture->get_rowstride();
    for (int x = 0; x < picture->get_width(); ++x) {
      const guint8* pixel = row + static_cast<ptrdiff_t>(x) * channels;
      if (test(pixel[0], pixel[1], pixel[2])) ++count;
    }
  }
  return count;
}

bool IsHitMark(int red, int green, int blue) { return red > 200 && green > 200 && blue < 80; }

Gtk::Window* VisibleWindowTitled(const std::string& title) {
  for (Gtk::Window* window : Gtk::Window::list_toplevels())
    if (window->get_title() == title && window->get_visible()) return window;
  return nullptr;
}

namespace {

GdkSeat* Seat() { return gdk_display_get_default_seat(gdk_display_get_default()); }

void Deliver(GdkEvent* event) {
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace

void SendKey(Gtk::Window& window, guint keyval, guint modifiers) {
  // Key bindings look the key up by its hardware code.
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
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
GdkEvent* PointerEvent(GdkEventType type, Gtk::Widget& widget) {
  GdkEvent* event = gdk_event_new(type);
  event->any.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
  gdk_event_set_device(event, gdk_seat_get_pointer(Seat()));
  return event;
}

// Mouse button `button` pressed or released at (x, y) of `widget`; a
// release says the button was held, as the display does.
void DeliverButton(GdkEventType type, Gtk::Widget& widget, guint button, double x, double y) {
  GdkEvent* event = PointerEvent(type, widget);
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = x;
  event->button.y = y;
  event->button.button = button;
  if (type == GDK_BUTTON_RELEASE && button >= 1 && button <= 5) event->button.state = GDK_BUTTON1_MASK << (button - 1);
  Deliver(event);
}

}  // namespace

void SendButton(Gtk::Widget& widget, guint button, bool twice) {
  std::vector<GdkEventType> types = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE};
  if (twice) types = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE};
  for (GdkEventType type : types) DeliverButton(type, widget, button, 40, 40);
}

void SendScroll(Gtk::Widget& widget, GdkScrollDirection direction, guint modifiers) {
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

void ClickAt(Gtk::Widget& widget, double x, double y) {
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) DeliverButton(type, widget, 1, x, y);
}

Glib::RefPtr<Gdk::Pixbuf> ScreenPixels(int x, int y, int width, int height) {
  auto display = Gdk::Display::get_default();
  display->sync();  // everything asked of the server so far is done
  return Gdk::Pixbuf::create(display->get_default_screen()->get_root_window(), x, y, width, height);
}

Glib::RefPtr<Gdk::Pixbuf> WidgetPixels(Gtk::Widget& widget) {
  int x = 0, y = 0;
  Gtk::Widget* toplevel = widget.get_toplevel();
  widget.translate_coordinates(*toplevel, 0, 0, x, y);
  Gdk::Display::get_default()->sync();
  return Gdk::Pixbuf::create(toplevel->get_window(), x, y, widget.get_allocated_width(), widget.get_allocated_height());
}

int CountPixels(const Glib::RefPtr<Gdk::Pixbuf>& pixels, int red, int green, int blue, int tolerance) {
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

MessageBoxAnswerer::MessageBoxAnswerer() {
  poll_ = Glib::signal_timeout().connect(
      [this] {
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
          auto* box = dynamic_cast<Gtk::MessageDialog*>(window);
          if (box == nullptr || !box->get_visible()) continue;
          seen_.push_back({box->get_title(), box->property_text().get_value()});
          box->response(Gtk::RESPONSE_OK);
        }
        return true;
      },
      20);
}

MessageBoxAnswerer::~MessageBoxAnswerer() { poll_.disconnect(); }

}  // namespace onebook::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Gtk::Main gtk(argc, argv);
  onebook::viewer::WebExtensionFolder extension;
  onebook::testing::g_extension = &extension;
  int result = RUN_ALL_TESTS();
  onebook::testing::g_extension = nullptr;
  return result;
}
