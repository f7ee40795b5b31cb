// The viewer's entry: the book is this very executable.
#include <glib-unix.h>
#include <gtkmm.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <iostream>

#include "archive/book_image.h"
#include "startup/self_replacement.h"
#include "platform/file_system.h"
#include "startup/splash_window.h"
#include "viewer/main_window.h"
#include "viewer/web_extension_folder.h"

namespace {

// A message for the reader before any window exists: on the terminal, and
// in a message box when a display is there.
void TellReader(const std::string& text) {
  std::cerr << "eBook: " << text << '\n';
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                          text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), "eBook");
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace onebook;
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

    archive::BookImage book = archive::BookImage::Open("/proc/self/exe");
    Gtk::Main application(argc, argv);
    // An error while the splash is made is shown and start-up goes on.
    auto report_error = [](const std::string& text) { viewer::ShowMessageBox(text, Gtk::MESSAGE_ERROR); };
    auto splash = startup::TSplashScreen::ShowIfWanted(book, report_error);
    if (splash) splash->RepaintNow();
    viewer::ApplicationTitle() = "eBook";
    viewer::WebExtensionFolder extension;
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
