#pragma once

#include <string>
#include <string_view>

namespace onebook::tools {

// Bytes as stored, except that those below 0x20, 0x7F and the backslash are
// written as \n, \r, \t, \\ or \xHH, so that one field stays on one line and
// never holds a TAB.
std::string EscapeBytes(std::string_view bytes);

}  // namespace onebook::tools
