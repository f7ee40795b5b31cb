/*
 * Rewrites a byte string in one pass, doubling each backslash so that a stored one can't be
 * mistaken for an escape.
 */
#include "tools/text_escape.h"

#include "text/ascii.h"

namespace onebook::tools {

std::string EscapeBytes(std::string_view bytes) {

  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // Where char is signed, bytes from 0x80 up would be negative and wrongly count as below 0x20.
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\x";
          // High four bits first: 0x1B gives 1, then B.
          out += text::kUpperHexDigits[byte >> 4];
          out += text::kUpperHexDigits[byte & 15];
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace onebook::tools
