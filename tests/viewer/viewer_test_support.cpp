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
