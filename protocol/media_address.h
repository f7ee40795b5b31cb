// Sound and films of the book reach the web view's player from the loopback
// server (protocol/loopback_server.h), since the player reads http only.
// The web-process extension turns the player's requests for them into the
// server's addresses with this.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace onebook::protocol {

// For a request of the book's sound or film (by its extension) in either
// form, "http://ebook/NAME" or the viewer's scheme, the server's address of
// it: `server_base` ("http://127.0.0.1:PORT/SECRET/") followed by NAME as
// written, query kept, fragment dropped. Nothing for any other address, or
// when there is no server (`server_base` empty).
std::optional<std::string> MediaServerAddress(std::string_view request_uri, std::string_view server_base);

}  // namespace onebook::protocol
