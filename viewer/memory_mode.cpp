// Memory mode: the book's pages reach the web view straight from the book
// image, through a namespace handler registered for "http".
#include "protocol/book_address.h"
#include "viewer/main_window.h"

namespace onebook::viewer {

void TBB1::ActivateMemoryMode() {
  ProtocolFactory = std::make_shared<protocol::ProtocolFactory>(book_);
  InternetSession = std::make_shared<protocol::InternetSession>();
  InternetSession->RegisterNameSpace(ProtocolFactory, protocol::kBookScheme);
  BaseLocation = protocol::kBookAddress;
}

void TBB1::RevokeMemoryMode() {
  if (InternetSession && ProtocolFactory) InternetSession->UnregisterNameSpace(ProtocolFactory, protocol::kBookScheme);
}

std::optional<protocol::ServedPage> TBB1::ServePage(const std::string& address) const {
  if (!InternetSession) return std::nullopt;
  return protocol::ServeRequest(*InternetSession, address);
}

}  // namespace onebook::viewer
