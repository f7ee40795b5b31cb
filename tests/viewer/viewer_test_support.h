// Driving the real viewer window in tests: pumping GTK's main loop until
// something happens, running script in the page, answering message boxes.
#pragma once

#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace onebook::testing {

// The folder of the web extension every test window shares; made in main().
const std::string& ExtensionFolder();

// Runs the main loop until `done` holds or `seconds` pass; returns done().
bool PumpUntil(const std::function<bool()>& done, double seconds = 10);

// Runs `script` in the page shown and returns its result as text.
std::string EvaluateScript(WebKitWebView* view, const std::string& script);

// Points an environment variable at a value for the test's duration.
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
void ClickAt(Gtk::Widget& widget, double x, double y);
// What the screen shows in a rectangle of the root window, or in a widget's
// place, read back from the X server as it stands: no event runs meanwhile.
Glib::RefPtr<Gdk::Pixbuf> ScreenPixels(int x, int y, int width, int height);
Glib::RefPtr<Gdk::Pixbuf> WidgetPixels(Gtk::Widget& widget);
// How many of `pixels` are (red, green, blue), give or take `tolerance` in
// each channel.
int CountPixels(const Glib::RefPtr<Gdk::Pixbuf>& pixels, int red, int green, int blue, int tolerance = 8);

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
  sigc::connection poll_;
  std::vector<Seen> seen_;
};

}  // namespace onebook::testing
