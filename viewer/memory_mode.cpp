// Memory mode: the book's pages reach the web view straight from the book
// image, through a namespace handler registered for "http"; its sound and
// films through a loopback server, since the web view's player reads
// nothing else.
#include <stdexcept>

#include "navigation/request_origin.h"
#include "protocol/book_address.h"
#include "viewer/main_window.h"

namespace onebook::viewer {

void TBB1::ActivateMemoryMode() {
  ProtocolFactory = std::make_shared<protocol::ProtocolFactory>(book_);
  InternetSession = std::make_shared<protocol::InternetSession>();
  InternetSession->RegisterNameSpace(ProtocolFactory, protocol::kBookScheme);
  BaseLocation = protocol::kBookAddress;
  // Only a book with sound or films pays for a server; the pages are the
  // only ones that may ask it, in their origin.
  if (protocol::HoldsMedia(book_)) {
    try {
      media_server_ = std::make_unique<protocol::LoopbackServer>(book_, std::vector{navigation::BookOrigin()});
      WebBrowser1().SetMediaServer(media_server_->base_address());
    } catch (const std::runtime_error&) {
      // No loopback port to be had: the book reads on, its sound silent.
    }
  }
}

void TBB1::RevokeMemoryMode() {
  if (InternetSession && ProtocolFactory) InternetSession->UnregisterNameSpace(ProtocolFactory, protocol::kBookScheme);
  media_server_.reset();
}

std::optional<protocol::ServedPage> TBB1::ServePage(const std::string& address) const {
  if (!InternetSession) return std::nullopt;
  return protocol::ServeRequest(*InternetSession, address);
}

}  // namespace onebook::viewer
