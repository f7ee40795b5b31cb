#include "protocol/loopback_server.h"

#include <sys/random.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "httplib.h"

#include "archive/book_image.h"
#include "archive/entry_inflater.h"
#include "archive/zlib_codec.h"
#include "protocol/address_lookup.h"
#include "protocol/content_type.h"
#include "protocol/loopback_server_rules.h"

namespace onebook::protocol {
namespace {

constexpr char kLoopbackHost[] = "127.0.0.1";
// 128 bits.
constexpr size_t kSecretBytes = 16;
// A player keeps a connection or two open; each holds a thread while it
// waits for its next request.
constexpr size_t kWorkers = 4;
// A browser reading a whole site keeps six connections to it open, for
// each of its pages: with fewer threads, a page's pictures wait for the
// idle connections to time out, seconds at a time.
constexpr size_t kSiteWorkers = 16;
// The piece an entry is inflated and sent in.
constexpr size_t kPiece = size_t{64} << 10;

std::string RandomSecret() {
  std::array<char, kSecretBytes> bytes;
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(std::string("no random secret for the loopback server: ") + std::strerror(errno));
    got += static_cast<size_t>(n);
  }
  return SecretText(std::string_view(bytes.data(), bytes.size()));
}

void Refuse(httplib::Response& response, int status) {
  response.status = status;
  response.set_content(status == kRefusedForbidden ? "Forbidden\n" : "Not Found\n", "text/plain");
}

// Where an entry's bytes stand, read piece after piece as the library asks
// for them. A request for bytes before those already read starts again.
class EntryPieces {
 public:
  explicit EntryPieces(std::string_view payload) : payload_(payload) {}

  // Sends up to one piece from `offset`, at most `length` bytes. False when
  // the entry cannot be inflated or ends early; the connection is dropped.
  bool Send(uint64_t offset, uint64_t length, httplib::DataSink& sink) noexcept {
    try {
      if (!inflater_ || offset < inflater_->position())
        inflater_ = std::make_unique<archive::EntryInflater>(payload_);
      uint64_t gap = offset - inflater_->position();
      if (inflater_->Skip(gap) != gap) return false;
      piece_.resize(kPiece);
      size_t got = inflater_->Read(piece_.data(), static_cast<size_t>(std::min<uint64_t>(length, kPiece)));
      return got != 0 && sink.write(piece_.data(), got);
    } catch (...) {
      return false;
    }
  }

 private:
  std::string_view payload_;
  std::unique_ptr<archive::EntryInflater> inflater_;
  std::string piece_;
};

}  // namespace

bool HoldsMedia(const archive::BookImage& book) {
  bool found = false;
  book.ForEachEntryName([&found](std::string_view name) { found = found || IsMediaName(name); });
  return found;
}

struct LoopbackServer::Running {
  const archive::BookImage& book;
  LoopbackIdentity identity;
  OwnRoutes routes;
  size_t workers = kWorkers;
  std::string base_address;
  uint16_t port = 0;
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> listening_ended{false};
  std::mutex sizes_lock;
  std::map<size_t, uint64_t> sizes;  // by where the entry's payload begins

  explicit Running(const archive::BookImage& served) : book(served) {}

  void Answer(const httplib::Request& request, httplib::Response& response);
  // The entry's inflated size, found once. Throws EZDecompressionError.
  uint64_t SizeOf(const archive::PayloadLocation& location, std::string_view payload);
};

uint64_t LoopbackServer::Running::SizeOf(const archive::PayloadLocation& location, std::string_view payload) {
  {
    std::lock_guard lock(sizes_lock);
    auto known = sizes.find(location.begin);
    if (known != sizes.end()) return known->second;
  }
  uint64_t size = archive::InflatedSize(payload);
  std::lock_guard lock(sizes_lock);
  sizes.emplace(location.begin, size);
  return size;
}

void LoopbackServer::Running::Answer(const httplib::Request& request, httplib::Response& response) {
  LoopbackAdmission admission = AdmitLoopbackRequest(
      {request.get_header_value("Host"), request.get_header_value("Origin"), request.target}, identity);
  if (admission.status != 0) return Refuse(response, admission.status);
  if (routes) {
    if (std::optional<OwnAnswer> own = routes(admission.entry_text)) {
      response.status = own->status;
      response.set_content(std::move(own->body), own->content_type);
      return;
    }
  }

  std::string name;
  std::optional<archive::PayloadLocation> found =
      FindUnderEntryNames(admission.entry_text, [&](const std::string& tried) -> std::optional<archive::PayloadLocation> {
        name = tried;
        archive::PayloadLocation location = book.LocateEntry(tried);
        if (!location.found) return std::nullopt;
        return location;
      });
  if (!found) return Refuse(response, kRefusedNotFound);
  const archive::PayloadLocation& location = *found;
  std::string_view payload = book.bytes().substr(location.begin, location.end - location.begin);
  uint64_t size = 0;
  try {
    size = SizeOf(location, payload);
  } catch (const archive::EZLibError& error) {
    response.status = 500;
    response.set_content(std::string("The book's entry cannot be inflated (zlib: ") + error.what() + ").\n",
                         "text/plain");
    return;
  }

  std::string type = ContentTypeForName(name);
  if (type.empty()) type = "application/octet-stream";
  response.set_header("Accept-Ranges", "bytes");
  if (!request.ranges.empty()) {
    std::vector<AskedRange> asked(request.ranges.begin(), request.ranges.end());
    std::vector<ByteRange> ranges = SatisfiableRanges(asked, size);
    if (ranges.empty()) {
      response.status = 416;
      response.set_header("Content-Range", "bytes */" + std::to_string(size));
      return;
    }
    // The library answers the ranges of the request as they stand, and
    // neither cuts a range at the entry's end nor drops one past it: it is
    // handed the ranges that can be served, both ends given.
    auto& served = const_cast<httplib::Request&>(request).ranges;
    served.clear();
    for (const ByteRange& range : ranges)
      served.emplace_back(static_cast<ssize_t>(range.first), static_cast<ssize_t>(range.last));
  }
  if (size == 0) {
    response.set_content("", type);
    return;
  }
  auto pieces = std::make_shared<EntryPieces>(payload);
  response.set_content_provider(
      static_cast<size_t>(size), type,
      [pieces](size_t offset, size_t length, httplib::DataSink& sink) { return pieces->Send(offset, length, sink); });
}

LoopbackServer::LoopbackServer(const archive::BookImage& book, std::vector<std::string> origins)
    : running_(std::make_unique<Running>(book)) {
  running_->identity.origins = std::move(origins);
  Start();
}

LoopbackServer::LoopbackServer(const archive::BookImage& book, OwnRoutes routes)
    : running_(std::make_unique<Running>(book)) {
  running_->routes = std::move(routes);
  running_->workers = kSiteWorkers;
  Start();
}

void LoopbackServer::Start() {
  Running& r = *running_;
  r.identity.secret = RandomSecret();
  // The library takes the pool it is handed and deletes it itself.
  r.server.new_task_queue = [&r] { return new httplib::ThreadPool(r.workers); };
  r.server.Get(".*", [&r](const httplib::Request& request, httplib::Response& response) {
    try {
      r.Answer(request, response);
    } catch (...) {
      // Out of memory, most likely: the request fails, the viewer goes on.
      response = httplib::Response();
      response.status = 500;
    }
  });
  int port = r.server.bind_to_any_port(kLoopbackHost);
  if (port <= 0) throw std::runtime_error("the loopback server cannot listen on 127.0.0.1");
  r.port = static_cast<uint16_t>(port);
  r.identity.host = std::string(kLoopbackHost) + ":" + std::to_string(port);
  r.base_address = "http://" + r.identity.host + "/" + r.identity.secret + "/";
  r.thread = std::thread([&r] {
    r.server.listen_after_bind();
    r.listening_ended = true;
  });
  // Stopping before the thread has begun to listen would not stop it.
  while (!r.server.is_running() && !r.listening_ended) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() {
  running_->server.stop();
  running_->thread.join();
}

uint16_t LoopbackServer::port() const { return running_->port; }

const std::string& LoopbackServer::base_address() const { return running_->base_address; }

}  // namespace onebook::protocol
