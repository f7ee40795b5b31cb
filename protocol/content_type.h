// The content type the viewer states for an entry it serves, by the
// extension of the entry's name.
#pragma once

#include <string>
#include <string_view>

namespace onebook::protocol {

// By the name's extension (letter case ignored; a query or fragment is not
// part of the name); empty lets the web view decide from the bytes.
std::string ContentTypeForName(std::string_view name);

// Whether the name is of sound or a film (an audio/ or video/ type above):
// what the web view's media player reads, and reads only over http.
bool IsMediaName(std::string_view name);

}  // namespace onebook::protocol
