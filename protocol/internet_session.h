// The session that hands the browser's requests to namespace handlers.
//
// The viewer registers a ProtocolFactory for the scheme "http" while its
// main window lives. Every request the browser makes then comes here first:
// a request whose scheme has a handler goes to a new protocol object, which
// either serves it or declines it; everything else goes back to the
// browser's usual handling.
//
// Single-threaded like the rest of this layer (see protocol_types.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/protocol_types.h"
#include "protocol/te_protocol.h"

namespace onebook::protocol {

class InternetSession {
 public:
  // Sends requests for `scheme` (letter case ignored) to `factory` from now
  // on; the latest registration for a scheme is asked first. S_OK, or
  // E_INVALIDARG for a null factory or an empty scheme.
  HResult RegisterNameSpace(std::shared_ptr<ProtocolFactory> factory, std::string_view scheme);

  // Withdraws the latest registration of `factory` for `scheme`. S_OK, or
  // S_FALSE when there was no such registration.
  HResult UnregisterNameSpace(const std::shared_ptr<ProtocolFactory>& factory,
                              std::string_view scheme);

  // The factory registered for the scheme of `address`; null when there is
  // none or the address has no scheme.
  std::shared_ptr<ProtocolFactory> FindNameSpace(std::string_view address) const;

  // Starts a request for `address`. Returns the protocol object that has
  // accepted it — read its bytes with Read until S_FALSE, then Terminate —
  // or null when the browser's usual handling must serve the address (no
  // handler for its scheme, or the handler declined it).
  std::shared_ptr<TeProtocol> StartRequest(std::string_view address,
                                           std::shared_ptr<IInternetProtocolSink> sink) const;

 private:
  struct NameSpace {
    std::shared_ptr<ProtocolFactory> factory;
    std::string scheme;  // lower case
  };
  std::vector<NameSpace> name_spaces_;
};

// One page served from the book.
struct ServedPage {
  std::string bytes;
  // The book holds no page of the address's names: `bytes` is the page
  // saying so, to be answered with kNotFoundStatus.
  bool missing = false;
};

// The whole request for the glue: start, read everything, terminate.
// nullopt means "not ours, let the browser load it as usual". Throws only
// std::bad_alloc, when there is no memory for the page.
std::optional<ServedPage> ServeRequest(const InternetSession& session, std::string_view address);

}  // namespace onebook::protocol
