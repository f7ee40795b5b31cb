// A web server on the loopback address that serves the entries of one book
// to this process's own web view, for what cannot read the viewer's own
// scheme: WebKit's media player reads sound and films over http only.
//
// It listens on 127.0.0.1 at a port the system picks, on threads of its
// own. Those threads only read the book image, which nothing changes after
// it is opened, and a table of entry sizes of their own under a lock; they
// call nothing of the window's.
//
// Every address is base_address() followed by an entry name as a page
// writes it (escapes and query as in "http://ebook/..."); base_address()
// holds a secret of 128 random bits, and loopback_server_rules.h says what
// is refused. An entry is answered with its content type, and with the
// bytes of the ranges asked (206, Content-Range), inflated as they are sent:
// a piece at a time, never the whole entry at once. A range is reached by
// inflating from the entry's start and dropping the bytes before it, which
// costs a seek in a long film the time to inflate up to that point; a
// deflate stream holds no index to start from further in. The entry's size
// is found by inflating it through once, and kept.
//
// No answer carries a CORS header, and nothing is logged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace onebook::archive {
class BookImage;
}

namespace onebook::protocol {

// Whether `book` holds sound or a film (protocol/content_type.h), which the
// web view's player can read only from the server: books without pay for
// no server.
bool HoldsMedia(const archive::BookImage& book);

// An answer made whole by the server's owner rather than read from an entry.
struct OwnAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
};

// Asked first for every admitted request, with its text after "/SECRET/"
// (escapes and query as sent): an answer for the addresses the owner takes,
// nothing to let the book's entry answer (or the refusal of a name the book
// lacks). Called on the server's threads, several at a time.
using OwnRoutes = std::function<std::optional<OwnAnswer>(std::string_view entry_text)>;

class LoopbackServer {
 public:
  // Starts serving `book`, which must outlive the server. `origins` are
  // origins besides the server's own whose pages may ask it (the web view's
  // origin for the book). Throws std::runtime_error when no port or no
  // secret can be had.
  explicit LoopbackServer(const archive::BookImage& book, std::vector<std::string> origins = {});
  explicit LoopbackServer(const archive::BookImage&& book, std::vector<std::string> origins = {}) = delete;
  // The same, answering first what `routes` takes; only the server's own
  // origin may ask it.
  LoopbackServer(const archive::BookImage& book, OwnRoutes routes);
  LoopbackServer(const archive::BookImage&& book, OwnRoutes routes) = delete;
  // Stops listening and waits for the requests being answered.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const;
  // "http://127.0.0.1:PORT/SECRET/".
  const std::string& base_address() const;

 private:
  void Start();

  struct Running;
  std::unique_ptr<Running> running_;
};

}  // namespace onebook::protocol
