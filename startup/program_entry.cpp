// The viewer's entry: the book is this very executable.
#include <gtkmm.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "archive/book_image.h"
#include "platform/file_system.h"
#include "settings/bitmap_check.h"
#include "startup/self_replacement.h"
#include "startup/splash_window.h"
#include "text/ascii.h"
#include "viewer/main_window.h"
#include "viewer/termination.h"
#include "viewer/web_extension_folder.h"

namespace {

using namespace onebook;

// A message for the reader on the terminal, escaped as every terminal
// line of the viewer is.
void TellTerminal(const std::string& text) { std::cerr << "eBook: " << text::EscapeBytes(text) << '\n'; }

// A message for the reader before any window exists: on the terminal, and
// in a message box when a display is there.
void TellReader(const std::string& text) {
  TellTerminal(text);
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                          text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), "eBook");
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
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

// The graphics and media libraries WebKit uses keep caches under the
// user's cache folder. A book leaves nothing there: the shader cache is
// switched off, and a media registry the user does not have already is
// kept in the run's private folder instead, going with it.
void KeepUserCachesClean(const std::string& run_folder) {
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
  std::error_code error;
  std::string cache = platform::UserCacheFolder();
  if (cache.empty() || !std::filesystem::exists(cache + "/gstreamer-1.0", error))
    setenv("GST_REGISTRY", (run_folder + "/gstreamer-registry.bin").c_str(), 1);
}

// Why no window can open, in one line that names the variable a display
// comes from: the display named could not be opened, or none is named.
std::string NoDisplayMessage() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  auto named = [](const char* value) { return value != nullptr && *value != '\0'; };
  if (named(x11) && named(wayland))
    return std::string("cannot open the display \"") + x11 + "\" that DISPLAY names, nor \"" + wayland +
           "\" that WAYLAND_DISPLAY names";
  if (named(x11))
    return std::string("cannot open the display \"") + x11 + "\" that DISPLAY names";
  if (named(wayland))
    return std::string("cannot open the Wayland display \"") + wayland + "\" that WAYLAND_DISPLAY names";
  return "no display to show the book on: DISPLAY (or WAYLAND_DISPLAY) is not set";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string argument1 = argc > 1 ? argv[1] : "";
    // A copy named temp0a0.exe replaces the file argument 1 names and ends
    // here; a start with "deltemp" removes that copy first.
    startup::SelfReplacementOutcome replacement = startup::RunSelfReplacementCheck(platform::OwnProgramPath(), argument1);
    if (replacement.end_program) {
      if (!replacement.message.empty()) TellReader(replacement.message);
      return replacement.message.empty() ? 0 : 1;
    }
    // "deltemp" asked for the clean-up, not for a page of that name.
    if (argument1 == startup::kCleanUpArgument) argument1.clear();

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
      return 1;
    }
    // Without a display GTK would only warn and exit; the reader is told
    // what is missing instead.
    if (!gtk_init_check(&argc, &argv)) {
      TellTerminal(NoDisplayMessage());
      return 1;
    }
    Gtk::Main application(argc, argv);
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
        Gtk::Main::quit();
      };
    }
    window.FormCreate();
    window.CreateAboutWindow();
    window.show();
    Gtk::Main::run(*Glib::wrap(window.window()));
    window.FormDestroy();
    g_run.window = nullptr;
    return 0;
  } catch (const std::exception& error) {
    TellTerminal(error.what());
    return 1;
  }
}
