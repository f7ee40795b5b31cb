// What the loopback server (protocol/loopback_server.h) answers, decided
// without a socket: whether a request may read the book at all, and which
// bytes of an entry a Range header asks for.
//
// The server listens on 127.0.0.1, where every program of the machine and
// every page any browser shows can reach it. What keeps them out:
//   - every address holds the server's secret as its first path segment,
//     which only this process knows and hands only to its own web view;
//   - the Host header must name 127.0.0.1 and the server's port, so that a
//     page whose own host name an attacker points at 127.0.0.1 (DNS
//     rebinding) is not served as if it were the book;
//   - a request that names its origin must come from one the server was
//     told of, or from itself;
//   - the answers carry no CORS header: no page of another origin may read
//     them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace onebook::protocol {

// Statuses of the refusals.
inline constexpr int kRefusedForbidden = 403;  // another Host or origin
inline constexpr int kRefusedNotFound = 404;   // no secret, a wrong one, a path climbing out

// What the server is: its Host header value ("127.0.0.1:PORT"), its secret,
// and the origins besides its own whose pages may ask it.
struct LoopbackIdentity {
  std::string host;
  std::string secret;
  std::vector<std::string> origins;
};

// What a request says of itself: its Host and Origin headers (empty when
// absent) and its target as sent, escapes and query kept.
struct LoopbackRequest {
  std::string_view host;
  std::string_view origin;
  std::string_view target;
};

struct LoopbackAdmission {
  int status = 0;          // 0 when admitted, else the refusal's status
  std::string entry_text;  // admitted: the text after "/SECRET/", an entry name as a page writes it
};

// Admits a request to the book, or refuses it. A target whose path holds a
// "." or ".." segment, escaped or not, is refused: no address leads out of
// the book's names.
LoopbackAdmission AdmitLoopbackRequest(const LoopbackRequest& request, const LoopbackIdentity& server);

// One range of bytes, both ends included.
struct ByteRange {
  uint64_t first = 0;
  uint64_t last = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// A range as a Range header gives it: first and last byte, -1 for a bound
// not given ("500-" has no last, "-500" means the last 500 bytes).
using AskedRange = std::pair<int64_t, int64_t>;

// The ranges of an entry of `size` bytes that the asked ranges can be
// served as, in the order asked, each cut to the entry's end; a range that
// begins past the end, or asks for no bytes, is dropped. Empty when none
// is left: the request is answered 416.
std::vector<ByteRange> SatisfiableRanges(const std::vector<AskedRange>& asked, uint64_t size);

// The secret's text for `bytes` random bytes: lower-case hexadecimal.
std::string SecretText(std::string_view bytes);

}  // namespace onebook::protocol
