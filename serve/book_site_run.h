// The book served to a web browser from the loopback address, for machines
// where no window front end can load and for readers who ask for it.
#pragma once

#include <string>

#include "archive/book_image.h"

namespace onebook::serve {

// Serves `book` until the reader is done with it; argument 1 names the page
// to open first, as in the window. With `open_browser` the desktop's browser
// is opened on the book's address; without it (--serve) the address is
// printed on stdout and the book is served until the program is interrupted.
// Returns the program's exit status.
int RunBookSite(const archive::BookImage& book, const std::string& argument1, bool open_browser);

}  // namespace onebook::serve
