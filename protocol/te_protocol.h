// The protocol object that answers one browser request for an address
// beginning "http://ebook/" from the book's archive, and the class factory
// that makes one such object per request.
//
// A request runs like this: the session asks the factory for a new
// TeProtocol and calls Start with the address and a sink. Start either
// declines (INET_E_USE_DEFAULT_PROTOCOLHANDLER: the address is not the
// book's, the browser's usual handling takes it) or loads the whole page,
// reports it to the sink as fully available and returns S_OK. The caller
// then calls Read until it returns S_FALSE, and Terminate.
//
// Single-threaded like the rest of this layer (see protocol_types.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/book_address.h"
#include "protocol/memory_stream.h"
#include "protocol/protocol_types.h"

namespace onebook::archive {
class BookImage;
}

namespace onebook::protocol {


// The class's identity, kept for reference: nothing here registers classes,
// the session is handed the factory itself.
inline constexpr std::string_view kProtocolClassId = "{82184935-B894-4AB2-8590-603BA7D74B71}";
inline constexpr std::string_view kProtocolClassName = "eProtocol";

// Entry name in, inflated bytes out; nothing when the archive has no such
// entry. May throw archive::EZDecompressionError. BookImage::TryFindEntry
// is the one the viewer uses; tests substitute their own.
using EntryLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The text of a book address that names its entry: what follows the first
// lower-case "ebook" and the one character after it (from the sixth
// character when there is no lower-case "ebook"). Nothing is decoded and
// nothing is cut off here; the entry is looked up under the names
// EntryNamesToTry (protocol/address_lookup.h) makes of it, which leave the
// fragment out.
std::string_view EntryTextOf(std::string_view address);

class TeProtocol {
 public:
  explicit TeProtocol(EntryLookup lookup) : lookup_(std::move(lookup)) {}
  TeProtocol(const TeProtocol&) = delete;
  TeProtocol& operator=(const TeProtocol&) = delete;

  // Declines an address that is not the book's, leaving the object and the
  // sink untouched. Otherwise keeps the address and the sink, loads the
  // page (the entry found under the first of the address's names that
  // names one), reports all of it to the sink (kWholePageFlags, size of size,
  // then S_OK) and returns S_OK. A name no entry has is answered with a
  // short page saying so (MissingPageNotice), and the request ends with
  // INET_E_OBJECT_NOT_FOUND and kNotFoundStatus instead of S_OK; the empty
  // name (the book's address alone) with an empty page. An entry that
  // cannot be inflated is served as a short error page. A null sink is
  // allowed and simply not called.
  HResult Start(std::string_view address, std::shared_ptr<IInternetProtocolSink> sink) noexcept;

  // Copies up to `wanted` bytes of the page into `buffer` and stores the
  // count in `*read_count` (when not null). Returns S_FALSE once everything
  // has been handed out (then and on every later call), else S_OK.
  HResult Read(void* buffer, std::size_t wanted, std::size_t* read_count) noexcept;

  // Drops the sink and the page. S_OK.
  HResult Terminate() noexcept;

  // The page is complete before Start returns: nothing to continue, lock or
  // unlock. S_OK, no effect.
  HResult Continue() noexcept { return S_OK; }
  HResult LockRequest() noexcept { return S_OK; }
  HResult UnlockRequest() noexcept { return S_OK; }

  // A request cannot be cancelled, paused or rewound through the handler.
  HResult Abort(HResult /*reason*/) noexcept { return E_NOTIMPL; }
  HResult Suspend() noexcept { return E_NOTIMPL; }
  HResult Resume() noexcept { return E_NOTIMPL; }
  HResult Seek(std::int64_t /*move*/, std::uint32_t /*origin*/,
               std::uint64_t* /*new_position*/) noexcept {
    return E_NOTIMPL;
  }

  // The request's state, for the glue and for tests.
  const std::string& url() const { return FUrl; }
  std::uint64_t bytes_read() const { return FBytesRead; }
  std::uint64_t total_size() const { return FTotalSize; }
  const std::shared_ptr<IInternetProtocolSink>& sink() const { return FSink; }
  const MemoryStream* data_stream() const { return FDataStream.get(); }
  // The book holds no entry of the address's names: the page is the notice.
  bool entry_missing() const { return entry_missing_; }

 private:
  void LoadPage(std::string_view address) noexcept;
  // Serves `make_page()`; an empty page when even that fails.
  template <typename MakePage>
  void ServeNotice(MakePage make_page) noexcept;

  EntryLookup lookup_;
  std::string FUrl;
  // Sizes are 64-bit: a page is bounded by the archive's inflate limit, not
  // by the width of a counter.
  std::uint64_t FBytesRead = 0;
  std::uint64_t FTotalSize = 0;
  std::shared_ptr<IInternetProtocolSink> FSink;
  std::unique_ptr<MemoryStream> FDataStream;
  bool entry_missing_ = false;
};

// Makes a new TeProtocol for every request, each reading the same book.
class ProtocolFactory {
 public:
  // `book` must outlive the factory and every object it makes: the viewer
  // keeps its book image for the whole run.
  explicit ProtocolFactory(const archive::BookImage& book);
  explicit ProtocolFactory(const archive::BookImage&& book) = delete;
  explicit ProtocolFactory(EntryLookup lookup) : lookup_(std::move(lookup)) {}

  std::shared_ptr<TeProtocol> CreateInstance() const;

 private:
  EntryLookup lookup_;
};

}  // namespace onebook::protocol
