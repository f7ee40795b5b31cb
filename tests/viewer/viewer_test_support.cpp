#include "tests/viewer/viewer_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "viewer/web_extension_folder.h"

namespace onebook::testing {
namespace {
viewer::WebExtensionFolder* g_extension = nullptr;
}

const std::string& ExtensionFolder() { return g_extension->path(); }

bool PumpUntil(const std::function<bool()>& done, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  auto context = Glib::MainContext::get_default();
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!context->iteration(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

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
  GdkWindow* window = widget.get_window()->gobj();
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.x = x;
    event->button.y = y;
    event->button.button = 1;
    event->button.time = GDK_CURRENT_TIME;
    if (type == GDK_BUTTON_RELEASE) event->button.state = GDK_BUTTON1_MASK;
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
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
  if (!pixels) return 0;
  int count = 0;
  const int channels = pixels->get_n_channels();
  for (int y = 0; y < pixels->get_height(); ++y) {
    const guint8* row = pixels->get_pixels() + static_cast<ptrdiff_t>(y) * pixels->get_rowstride();
    for (int x = 0; x < pixels->get_width(); ++x) {
      const guint8* pixel = row + x * channels;
      if (std::abs(pixel[0] - red) <= tolerance && std::abs(pixel[1] - green) <= tolerance &&
          std::abs(pixel[2] - blue) <= tolerance)
        ++count;
    }
  }
  return count;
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
