// The viewer's entry: the book is this very executable.
#include <gtkmm.h>

#include <iostream>

#include "archive/book_image.h"
#include "viewer/main_window.h"
#include "viewer/web_extension_folder.h"

int main(int argc, char** argv) {
  using namespace onebook;
  try {
    archive::BookImage book = archive::BookImage::Open("/proc/self/exe");
    Gtk::Main application(argc, argv);
    viewer::ApplicationTitle() = "eBook";
    viewer::WebExtensionFolder extension;
    std::string argument1 = argc > 1 ? argv[1] : "";
    viewer::TBB1 window(book, argument1, extension.path());
    window.FormCreate();
    window.show();
    Gtk::Main::run(window);
    window.FormDestroy();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "eBook: " << error.what() << '\n';
    return 1;
  }
}
