/*
 * Builds a quoted JSON string from bytes, one UTF-8 character at a time. JsonString has
 * WellFormedLength measure the character at the front, removes it, and then copies or escapes it.
 * A length of 0 marks one bad byte, which is replaced, so the input shrinks on each turn and the
 * loop ends.
 */
#include "text/json_text.h"


#include "text/ascii.h"

namespace onebook::text {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `bytes`
// (no overlong forms, no surrogates, nothing past U+10FFFF), or 0.
size_t WellFormedLength(std::string_view bytes) {
  auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Read without a size check, so `bytes` must hold at least one byte.
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    // ED A0 80 would be the surrogate U+D800; its second byte A0 is above 0x9F, so it gives 0.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

void AppendUnicodeEscape(std::string& out, unsigned value) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kUpperHexDigits[(value >> shift) & 15];
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  out.reserve(utf8.size() + 2);
  while (!utf8.empty()) {
    size_t length = WellFormedLength(utf8);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte goes, so a good character right after a broken lead byte is still kept.
      utf8.remove_prefix(1);
      continue;
    }
    std::string_view character = utf8.substr(0, length);
    utf8.remove_prefix(length);
    unsigned char c = static_cast<unsigned char>(character[0]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      AppendUnicodeEscape(out, c);
    } else if (character == "\xE2\x80\xA8" || character == "\xE2\x80\xA9") {
      AppendUnicodeEscape(out, character[2] == '\xA8' ? 0x2028 : 0x2029);
    } else {
      out += character;
    }
  }
  out += '"';
  return out;
}

}  // namespace onebook::text
