#include "protocol/te_protocol.h"

#include <exception>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "archive/zlib_codec.h"
#include "protocol/address_lookup.h"
#include "text/ascii.h"

namespace onebook::protocol {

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
    FSink->ReportResult(S_OK, 0, {});
  }
  return S_OK;
}

void TeProtocol::LoadPage(std::string_view address) noexcept {
  FDataStream.reset();
  FTotalSize = 0;
  std::string name;
  // A damaged entry must not break the request: the reader gets a page
  // that says what went wrong in place of the one asked for.
  try {
    FUrl.assign(address);
    std::optional<std::string> page = FindUnderEntryNames(EntryTextOf(FUrl), [&](const std::string& tried) {
      name = tried;  // the one a failure names
      return lookup_(tried);
    });
    // No entry of any of its names: an empty page, as for an empty entry.
    FDataStream = std::make_unique<MemoryStream>(page ? std::move(*page) : std::string());
  } catch (const archive::EZLibError& error) {
    ServeErrorPage(name, "cannot be inflated", "zlib", error.what());
  } catch (const std::exception& error) {
    ServeErrorPage(name, "cannot be read", "", error.what());
  } catch (...) {
    ServeErrorPage(name, "cannot be read", "", "");
  }
  FTotalSize = FDataStream ? FDataStream->size() : 0;
}

void TeProtocol::ServeErrorPage(std::string_view name, std::string_view problem,
                                std::string_view source, std::string_view detail) noexcept {
  try {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Page cannot be shown</title>"
        "</head>\n<body><h1>Page cannot be shown</h1>\n<p>The book's entry \"";
    // Entry names are bytes of the book's choosing; none of them may turn
    // into markup on the error page.
    page += text::EscapeHtml(text::UpperCaseAscii(name));
    page += "\" ";
    page += problem;
    if (!detail.empty()) {
      page += " (";
      if (!source.empty()) page.append(source).append(": ");
      page += text::EscapeHtml(detail);
      page += ")";
    }
    page += ".</p></body></html>\n";
    FDataStream = std::make_unique<MemoryStream>(std::move(page));
  } catch (...) {
    // Out of memory even for a few hundred bytes: an empty page is all
    // that is left to serve.
    FDataStream.reset();
  }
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
