// The viewer's entry: the book is this very executable.
#include <glib-unix.h>
#include <gtkmm.h>

#include <csignal>
#include <cstdlib>

#include <iostream>

#include "archive/book_image.h"
#include "startup/splash_window.h"
#include "viewer/main_window.h"
#include "viewer/web_extension_folder.h"

int main(int argc, char** argv) {
  using namespace onebook;
  try {
    archive::BookImage book = archive::BookImage::Open("/proc/self/exe");
    Gtk::Main application(argc, argv);
    // An error while the splash is made is shown and start-up goes on.
    auto report_error = [](const std::string& text) {
      Gtk::MessageDialog box(text, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
      box.set_title(viewer::ApplicationTitle());
      box.set_position(Gtk::WIN_POS_CENTER);
      box.run();
    };
    auto splash = startup::TSplashScreen::ShowIfWanted(book, report_error);
    if (splash) splash->RepaintNow();
    viewer::ApplicationTitle() = "eBook";
    viewer::WebExtensionFolder extension;
    std::string argument1 = argc > 1 ? argv[1] : "";
    viewer::TBB1 window(book, argument1, extension.path());
    // Asked to stop, the viewer closes as if the reader had closed it, so
    // that what it put on disk for the run is removed.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
      g_unix_signal_add(signal_number, +[](gpointer) -> gboolean {
        Gtk::Main::quit();
        return G_SOURCE_CONTINUE;
      }, nullptr);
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
    Gtk::Main::run(window);
    window.FormDestroy();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "eBook: " << error.what() << '\n';
    return 1;
  }
}
