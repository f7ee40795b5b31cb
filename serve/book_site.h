// What a book answers as a web site on the loopback address, for a reader
// without the viewer's window: everything under the server's
// "http://127.0.0.1:PORT/SECRET/".
//
//   SECRET/                the reader page: title, contents, search,
//                          Back / Next / Home / Print, the page in a frame
//   SECRET/.onebook/...    the page's style sheet and script, and the JSON
//                          it asks: the book, its contents, a search, and
//                          the heartbeat that keeps the book running
//   SECRET/NAME            the book's entries, looked up as the window's
//                          page protocol looks them up
//
// The site's own addresses, in exactly those letters, are answered before
// the book's entries: an entry of the book under ".onebook/" (a source
// folder holding a folder of that name) is reached in the browser only
// when asked in upper case, as the builder stores it. The server (protocol/
// loopback_server.h) has admitted every request that gets here.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/loopback_server.h"
#include "search/page_search.h"
#include "serve/reader_presence.h"
#include "settings/book_settings.h"
#include "settings/text_encoding.h"

namespace onebook::archive {
class BookImage;
}

namespace onebook::serve {

// The prefix of the site's own addresses, after "SECRET/".
inline constexpr std::string_view kSitePrefix = ".onebook/";

// A page's name as it goes into an address the browser is given, relative
// to "SECRET/": bytes that cannot stand in an address as they are
// (controls, blanks, bytes past ASCII, quotes and angle brackets)
// percent-escaped; "%", "?" and "#" kept, as the window keeps them. A name
// that would read as an address of its own (a scheme, a leading "/") gets
// "./" before it: every name stays a page of the book, as it does behind
// the window's "http://ebook/".
std::string PageAddress(std::string_view name);

// Whether a page says which character set it is in, in its first bytes: a
// byte-order mark, a "charset" in a meta element or an XML declaration's
// "encoding". Pages that do not are served in the book's code page.
bool DeclaresCharset(std::string_view page);

class BookSite {
 public:
  // `first_page`: the page named on the command line; empty for the
  // book's home page. `book` must outlive the site.
  BookSite(const archive::BookImage& book, std::string first_page);
  BookSite(const archive::BookImage&& book, std::string first_page) = delete;

  // The answer to `entry_text` (what follows "SECRET/", escapes and query
  // as sent): the reader page and the site's own addresses, every web page
  // of the book (from memory), and a notice for a name the book lacks.
  // Nothing for the book's other entries: the server sends those itself,
  // a piece at a time and by ranges. Safe to call on several threads.
  std::optional<protocol::OwnAnswer> Answer(std::string_view entry_text);

  // Who is reading, as the reader page's heartbeats tell.
  ReaderPresence& presence() { return presence_; }

  // The first page's address relative to "SECRET/".
  const std::string& first_page() const { return first_page_; }

 private:
  protocol::OwnAnswer OwnAddress(std::string_view path, std::string_view query);
  protocol::OwnAnswer BookJson() const;
  protocol::OwnAnswer ContentsJson() const;
  protocol::OwnAnswer SearchJson(std::string_view typed);
  protocol::OwnAnswer Heartbeat(std::string_view query);
  std::optional<protocol::OwnAnswer> BookEntry(std::string_view entry_text) const;

  const archive::BookImage& book_;
  settings::BookSettings settings_;
  settings::BookTextEncoding encoding_;
  std::string first_page_;
  ReaderPresence presence_;
  std::mutex search_lock_;
  search::PageSearchCache search_cache_;
};

}  // namespace onebook::serve
