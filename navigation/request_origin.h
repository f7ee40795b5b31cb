// Who asked: the rules that keep pages from elsewhere (a framed video, a
// widget, an advertisement, a web page the reader followed a link to) from
// commanding the viewer, opening windows in it, reading the book or leaving
// a bookmark. Decided without a display; the web view's glue
// (viewer/browser_control.cpp) gathers what it knows of each request and
// acts on the answers.
//
// A navigation does not say which frame started it. What the viewer knows:
// whether it started the navigation itself, whether history replays it,
// whether it follows the reader's click on a link in one of the book's own
// pages (reported from inside those pages by a script of the viewer's, in a
// script world no page can reach), whether the page shown is the book's, and
// whether that page has held a frame of a page from elsewhere. The page shown
// is the document the main frame has committed: a page that navigates away
// runs, and asks, until the next one has taken its place.
#pragma once

#include <string>
#include <string_view>

namespace onebook::navigation {

struct NavigationRequester {
  bool viewer = false;              // the viewer's own navigation (home, contents, search, bookmark)
  bool history = false;             // back, forward or reload of an address visited before
  bool book_click = false;          // follows the reader's click on a link in one of the book's pages
  bool shown_page_is_book = false;  // the main frame's committed document is one of the book's own pages
  bool outside_frames = false;      // that page has held a frame of a page from elsewhere
};

// Whether the navigation comes from the viewer or from one of the book's
// own documents, so that a link command in it may run. A page from
// elsewhere may be the main page or sit in a frame of the book's page; in
// the latter case any navigation might be its own, so there only the
// reader's clicks on the book's links count. History replays no command: an
// address in it may have been planted there (history.pushState).
bool ComesFromTheBook(const NavigationRequester& requester);

// Whether a frame's document at `address` (the viewer's form) is a page from
// elsewhere: neither one of the book's pages nor a frame's own empty
// document, which belongs to the page that made the frame.
bool IsOutsideDocument(std::string_view address, std::string_view base_location);

// Whether a page's request to open `address` in a new window opens it in
// the view instead (the viewer has one window). Only the book's own
// requests do, and only for the book's pages and http and https addresses:
// never javascript:, data: or any other address that would run in, or
// stand for, the page shown. Every other request is refused.
bool OpensInTheView(std::string_view address, std::string_view base_location, bool from_book);

// Whether a request for one of the book's entries may be answered, from the
// request's Origin and Referer headers (empty when absent): only the book's
// own pages may read the book. A page from elsewhere that asks to read an
// answer (fetch, XMLHttpRequest) always names its origin; one that merely
// shows an answer (a picture, a frame) names its page unless its policy
// hides it, and cannot read what it shows.
bool MayReadBook(std::string_view origin, std::string_view referer, std::string_view base_location);

// Rules for the web view's content filter (WebKit's content rule list
// JSON): a picture, style sheet, script, font, fetch or any other
// subresource of the book (http://ebook/ or the viewer's scheme) loads only
// into a frame whose document is one of the book's own (in memory or in the
// book folder). A page from elsewhere sends no header the viewer could tell
// it by when it merely loads a script, and that script would run with its
// data in the page. Documents are left out: the viewer navigates any frame
// to the book's pages itself.
std::string BookLoadRules();

// The origin the web view gives the book's pages in memory mode, named in
// answers as the only origin that may read them.
std::string BookOrigin();

// Whether `address` may be stored as the bookmark, or replayed from it: one
// of the book's own pages (see IsBookOwnPage), holding no link command.
bool IsBookmarkable(std::string_view address, std::string_view base_location);

}  // namespace onebook::navigation
