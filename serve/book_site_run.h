// The book read in a browser instead of the viewer's window: its site
// (book_site.h) served on the loopback address until the reader is done.
#pragma once

#include <string>

namespace onebook::archive {
class BookImage;
}

namespace onebook::serve {

// Serves `book` at http://127.0.0.1:PORT/SECRET/ (a port the system picks)
// and prints that address on standard output as soon as it is served.
// `argument1`, when not empty, names the page shown first, as it does for
// the window.
//
// open_browser: opens the address in the reader's browser ($BROWSER, else
// xdg-open) and ends once every page reading the book has fallen silent
// (reader_presence.h). Otherwise (--serve) serves until interrupted. Either
// ends at SIGINT, SIGTERM or SIGHUP. Writes nothing to disk. Returns the
// program's exit status: 0, or 1 when no port could be had (told on
// standard error).
int RunBookSite(const archive::BookImage& book, const std::string& argument1, bool open_browser);

}  // namespace onebook::serve
