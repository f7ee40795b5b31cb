#include "protocol/internet_session.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::protocol {
namespace {


// Keeps only what the read loop needs: the size the page will have, and
// whether the book holds it.
class PageSizeSink final : public IInternetProtocolSink {
 public:
  void ReportData(BindStatusFlags, std::uint64_t, std::uint64_t progress_max) noexcept override {
    page_size = progress_max;
  }
  void ReportResult(HResult result, std::uint32_t, std::string_view) noexcept override {
    missing = result == INET_E_OBJECT_NOT_FOUND;
  }

  std::uint64_t page_size = 0;
  bool missing = false;
};

}  // namespace

HResult InternetSession::RegisterNameSpace(std::shared_ptr<ProtocolFactory> factory,
                                           std::string_view scheme) {
  if (!factory || scheme.empty()) return E_INVALIDARG;
  name_spaces_.push_back({std::move(factory), text::LowerCaseAscii(scheme)});
  return S_OK;
}

HResult InternetSession::UnregisterNameSpace(const std::shared_ptr<ProtocolFactory>& factory,
                                             std::string_view scheme) {
  std::string wanted = text::LowerCaseAscii(scheme);
  auto latest = std::find_if(name_spaces_.rbegin(), name_spaces_.rend(), [&](const NameSpace& n) {
    return n.factory == factory && n.scheme == wanted;
  });
  if (latest == name_spaces_.rend()) return S_FALSE;
  name_spaces_.erase(std::next(latest).base());
  return S_OK;
}

std::shared_ptr<ProtocolFactory> InternetSession::FindNameSpace(std::string_view address) const {
  std::string scheme = text::LowerCaseAscii(text::SchemeOf(address));
  if (scheme.empty()) return nullptr;
  auto latest = std::find_if(name_spaces_.rbegin(), name_spaces_.rend(),
                             [&](const NameSpace& n) { return n.scheme == scheme; });
  return latest == name_spaces_.rend() ? nullptr : latest->factory;
}

std::shared_ptr<TeProtocol> InternetSession::StartRequest(
    std::string_view address, std::shared_ptr<IInternetProtocolSink> sink) const {
  std::shared_ptr<ProtocolFactory> factory = FindNameSpace(address);
  if (!factory) return nullptr;
  std::shared_ptr<TeProtocol> protocol = factory->CreateInstance();
  if (protocol->Start(address, std::move(sink)) == INET_E_USE_DEFAULT_PROTOCOLHANDLER)
    return nullptr;
  return protocol;
}

std::optional<ServedPage> ServeRequest(const InternetSession& session, std::string_view address) {
  auto sink = std::make_shared<PageSizeSink>();
  std::shared_ptr<TeProtocol> protocol = session.StartRequest(address, sink);
  if (!protocol) return std::nullopt;

  // The page's size is known from Start: ask for all of it at once, and
  // go on in chunks only if a handler hands out more than it announced.
  ServedPage page;
  const size_t announced = static_cast<size_t>(sink->page_size);
  constexpr size_t kChunk = size_t{64} << 10;
  for (;;) {
    size_t before = page.bytes.size();
    size_t wanted = before < announced ? announced - before : kChunk;
    page.bytes.resize(before + wanted);
    size_t count = 0;
    HResult result = protocol->Read(page.bytes.data() + before, wanted, &count);
    page.bytes.resize(before + count);
    // A read that brings nothing also ends the loop, so that no handler can
    // keep the glue spinning.
    if (result != S_OK || count == 0) break;
  }
  protocol->Terminate();
  page.missing = sink->missing;
  return page;
}

}  // namespace onebook::protocol
