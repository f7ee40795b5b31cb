/*
 * Recognises a request for the book's sound or film in either address form and rebuilds it on the
 * loopback server's base.
 */
#include "protocol/media_address.h"

#include "protocol/book_address.h"
#include "protocol/content_type.h"

namespace onebook::protocol {

std::optional<std::string> MediaServerAddress(std::string_view request_uri, std::string_view server_base) {
  if (server_base.empty()) return std::nullopt;
  std::string address = ToViewerAddress(request_uri);
  if (!IsBookAddress(address)) return std::nullopt;
  std::string_view name = std::string_view(address).substr(kBookAddress.size());
  // Cut before the test, so neither IsMediaName nor the result sees the fragment.
  name = name.substr(0, name.find('#'));
  if (!IsMediaName(name)) return std::nullopt;
  return std::string(server_base) + std::string(name);
}

}  // namespace onebook::protocol
