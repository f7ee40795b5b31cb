#include "protocol/te_protocol.h"

#include <exception>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "archive/zlib_codec.h"
#include "protocol/address_lookup.h"
#include "protocol/notice_page.h"
#include "text/ascii.h"

namespace onebook::protocol {

using text::UpperCaseAscii;

std::string_view EntryTextOf(std::string_view address) {
  // The name follows "ebook" and the slash after it. Only a lower-case
  // "ebook" counts; without one the name starts after "http:", which
  // matches no entry, so such an address serves an empty page.
  constexpr std::string_view kHost = kBookHost;
  constexpr size_t kNoHostStart = 5;
  size_t host = address.find(kHost);
  size_t begin = host == std::string_view::npos ? kNoHostStart : host + kHost.size() + 1;
  return begin < address.size() ? address.substr(begin) : std::string_view{};
}

HResult TeProtocol::Start(std::string_view address,
                          std::shared_ptr<IInternetProtocolSink> sink) noexcept {
  if (!IsBookAddress(address)) return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  FBytesRead = 0;
  FSink = std::move(sink);
  LoadPage(address);
  // The whole page is there already: one report says so, and the request
  // has succeeded before the first Read.
  if (FSink) {
    FSink->ReportData(kWholePageFlags, FTotalSize, FTotalSize);
    if (entry_missing_)
      FSink->ReportResult(INET_E_OBJECT_NOT_FOUND, kNotFoundStatus, {});
    else
      FSink->ReportResult(S_OK, 0, {});
  }
  return S_OK;
}

template <typename MakePage>
void TeProtocol::ServeNotice(MakePage make_page) noexcept {
  try {
    FDataStream = std::make_unique<MemoryStream>(make_page());
  } catch (...) {
    // Out of memory even for a few hundred bytes: an empty page is all
    // that is left to serve.
    FDataStream.reset();
  }
}

void TeProtocol::LoadPage(std::string_view address) noexcept {
  FDataStream.reset();
  FTotalSize = 0;
  entry_missing_ = false;
  std::string name;
  // A damaged entry must not break the request: the reader gets a page
  // that says what went wrong in place of the one asked for.
  try {
    FUrl.assign(address);
    std::optional<std::string> page = FindUnderEntryNames(EntryTextOf(FUrl), [&](const std::string& tried) {
      name = tried;  // the last one tried: the name as the reader would write it
      return lookup_(tried);
    });
    if (page || name.empty()) {
      // The book's address alone names no page: an empty one, as ever.
      FDataStream = std::make_unique<MemoryStream>(page ? std::move(*page) : std::string());
    } else {
      entry_missing_ = true;
      ServeNotice([&] { return MissingPageNotice(name); });
    }
  } catch (const archive::EZLibError& error) {
    ServeNotice([&] { return UnreadableEntryNotice(UpperCaseAscii(name), "cannot be inflated", "zlib", error.what()); });
  } catch (const std::exception& error) {
    ServeNotice([&] { return UnreadableEntryNotice(UpperCaseAscii(name), "cannot be read", "", error.what()); });
  } catch (...) {
    ServeNotice([&] { return UnreadableEntryNotice(UpperCaseAscii(name), "cannot be read", "", ""); });
  }
  FTotalSize = FDataStream ? FDataStream->size() : 0;
}

HResult TeProtocol::Read(void* buffer, std::size_t wanted, std::size_t* read_count) noexcept {
  std::size_t count = FDataStream && buffer ? FDataStream->Read(buffer, wanted) : 0;
  if (read_count) *read_count = count;
  FBytesRead += count;
  // Without a page (before Start, after Terminate) nothing more will ever
  // come: say so, lest a reader wait for the rest.
  if (!FDataStream || FBytesRead >= FTotalSize) return S_FALSE;
  return S_OK;
}

HResult TeProtocol::Terminate() noexcept {
  FDataStream.reset();
  FSink.reset();
  return S_OK;
}

ProtocolFactory::ProtocolFactory(const archive::BookImage& book)
    : lookup_([&book](std::string_view name) { return book.TryFindEntry(name); }) {}

std::shared_ptr<TeProtocol> ProtocolFactory::CreateInstance() const {
  return std::make_shared<TeProtocol>(lookup_);
}

}  // namespace onebook::protocol
