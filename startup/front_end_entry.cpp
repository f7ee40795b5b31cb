// The window front end's entry: the one function the viewer program calls
// once it has loaded this front end from memory. Everything from opening
// the display to the reader closing the window happens here; errors end
// here too, as an outcome, never as an exception.
#include <gtk/gtk.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "archive/book_image.h"
#include "platform/file_system.h"
#include "platform/gobject_handle.h"
#include "platform/gtk_compat.h"
#include "settings/bitmap_check.h"
#include "startup/splash_window.h"
#include "text/ascii.h"
#include "startup/front_end_call.h"
#include "startup/shader_cache_choice.h"
#include "viewer/main_window.h"
#include "viewer/termination.h"
#include "viewer/web_extension_folder.h"

namespace {

using namespace onebook;

// A message for the reader on the terminal, escaped as every terminal
// line of the viewer is.
void TellTerminal(const std::string& text) { std::cerr << "eBook: " << text::EscapeBytes(text) << '\n'; }

// A message box for the reader, when a display is there; false when none.
bool ShowMessageBox(const std::string& text) {
  if (!platform::InitToolkit(nullptr, nullptr)) return false;
  viewer::ShowMessageBox(text, GTK_MESSAGE_ERROR);
  return true;
}

// A message for the reader before any window exists: on the terminal, and
// in a message box when a display is there.
void TellReader(const std::string& text) {
  TellTerminal(text);
  ShowMessageBox(text);
}

// What the run has made that its end must undo, as soon as it is made.
struct Run {
  std::optional<viewer::WebExtensionFolder> extension;
  viewer::TBB1* window = nullptr;
};
Run g_run;

// Asked by a signal to end: what closing the window does, then the run's
// own folder, then out at once, from wherever the signal found the viewer.
[[noreturn]] void EndNow() {
  if (g_run.window != nullptr) g_run.window->CloseAtOnce();
  g_run.extension.reset();
  std::cout.flush();
  std::cerr.flush();
  _exit(0);
}

// The graphics and media libraries GTK and WebKit use keep caches under
// the user's cache folder. A book makes nothing new there: the shader cache
// is used only where the user has one already, and a media registry the
// user does not have already is kept in the run's private folder instead,
// going with it.
void KeepUserCachesClean(const std::string& run_folder) {
  std::string cache = platform::UserCacheFolder();
  auto is_folder = [](const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
  };
  if (startup::SwitchesShaderCacheOff([](const char* name) { return std::getenv(name); }, cache, is_folder)) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);  // its name in older Mesa
  }
  if (cache.empty() || !is_folder(cache + "/gstreamer-1.0"))
    setenv("GST_REGISTRY", (run_folder + "/gstreamer-registry.bin").c_str(), 1);
}

int ShowBook(int argc, char** argv, const std::string& argument1) {
  // Asked to stop, the viewer closes as if the reader had closed it, so
  // that what it put on disk for the run is removed; from here on, in
  // whatever state it is.
  viewer::EndOnSignals(EndNow);
  g_run.extension.emplace();
  KeepUserCachesClean(g_run.extension->path());

  std::optional<archive::BookImage> book;
  try {
    book.emplace(archive::BookImage::Open("/proc/self/exe"));
  } catch (const archive::BookRefusedError& error) {
    TellReader(error.what());
    return ONEBOOK_WINDOW_FAILED;
  }
  // Without a display GTK would only warn and exit; the program tells the
  // reader what is missing instead.
  if (!platform::InitToolkit(&argc, &argv)) return ONEBOOK_WINDOW_NO_DISPLAY;
  // The book's pictures share one budget of pixels: the splash's first.
  settings::PicturePixelBudget pictures;
  // An error while the splash is made is shown and start-up goes on.
  auto report_error = [](const std::string& text) { viewer::ShowMessageBox(text, GTK_MESSAGE_ERROR); };
  auto splash = startup::TSplashScreen::ShowIfWanted(*book, report_error, &pictures);
  if (splash) splash->RepaintNow();
  viewer::ApplicationTitle() = "eBook";
  viewer::TBB1 window(*book, argument1, g_run.extension->path(), &pictures);
  g_run.window = &window;
  if (splash) splash->StayAbove(window.window());
  // For start-up measurements: close once the first page has completed.
  if (const char* quit = std::getenv("ONEBOOK_QUIT_AFTER_FIRST_PAGE"); quit && std::string(quit) == "1") {
    auto& browser = window.WebBrowser1();
    browser.DocumentComplete = [previous = browser.DocumentComplete](const std::string& url) {
      if (previous) previous(url);
      gtk_widget_hide(GTK_WIDGET(g_run.window->window()));
    };
  }
  window.FormCreate();
  window.CreateAboutWindow();
  window.show();
  // The run lasts while the window shows: closing it hides it.
  std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(g_main_loop_new(nullptr, FALSE), g_main_loop_unref);
  platform::SignalConnection hidden =
      platform::Connect(GTK_WIDGET(window.window()), "hide", G_CALLBACK(+[](GtkWidget*, gpointer run) {
                          g_main_loop_quit(static_cast<GMainLoop*>(run));
                        }), loop.get());
  g_main_loop_run(loop.get());
  window.FormDestroy();
  g_run.window = nullptr;
  return ONEBOOK_WINDOW_SHOWN;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int onebook_window_run(const onebook_window_call* call) {
  if (call == nullptr || call->version != ONEBOOK_WINDOW_CALL_VERSION) return ONEBOOK_WINDOW_FAILED;
  try {
    if (call->message != nullptr)
      return ShowMessageBox(call->message) ? ONEBOOK_WINDOW_SHOWN : ONEBOOK_WINDOW_NO_DISPLAY;
    int outcome = ShowBook(call->argc, call->argv, call->argument1 != nullptr ? call->argument1 : "");
    // The run's folder goes before the program ends, whatever the outcome.
    g_run.extension.reset();
    return outcome;
  } catch (const std::exception& error) {
    g_run.extension.reset();
    TellTerminal(error.what());
    return ONEBOOK_WINDOW_FAILED;
  } catch (...) {
    // Nothing may cross into the program, which knows no C++ type of ours.
    g_run.extension.reset();
    TellTerminal("the window ended on an unknown error");
    return ONEBOOK_WINDOW_FAILED;
  }
}
