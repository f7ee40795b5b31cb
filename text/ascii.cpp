/*
 * Loops over bytes that change, compare, cut or escape text, built on the constexpr helpers of the
 * header. Most functions build a new string and leave their input alone; TrimControlAndBlank
 * returns a view into its argument instead, and SplitString fills a vector the caller owns. The
 * two escaping functions work in one pass, so what they insert is never escaped a second time.
 */
#include "text/ascii.h"

namespace onebook::text {

std::string UpperCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiUpper(c);
  return result;
}

std::string LowerCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiLower(c);
  return result;
}

bool EqualIgnoringAsciiCase(std::string_view left, std::string_view right) {
  // Folding never changes a length, so unequal sizes cannot match; the test also keeps right[i] in
  // range below.
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i)
    if (AsciiUpper(left[i]) != AsciiUpper(right[i])) return false;
  return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimControlAndBlank(std::string_view text) {
  // The cast matters where char is signed: without it bytes from 0x80 up would be negative and be
  // trimmed as blanks.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

void SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& pieces,
                 bool keep_empty) {
  // `text` must not be a view into one of the old pieces, which end here.
  pieces.clear();
  // An empty separator would be found at 0 each time and remove nothing, so the loop below would
  // not end.
  if (separator.empty()) {
    if (!text.empty()) pieces.emplace_back(text);
    return;
  }
  // With "a,,b," and "," the pieces are "a", "" and "b", or "a" and "b" when empty ones are
  // dropped. After the last separator `text` is empty, so no further piece is added.
  for (std::size_t at; (at = text.find(separator)) != std::string_view::npos;) {
    if (at != 0 || keep_empty) pieces.emplace_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  if (!text.empty()) pieces.emplace_back(text);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t found = text.find(from); found != std::string_view::npos; found = text.find(from, at)) {
    result.append(text.substr(at, found - at));
    result.append(to);
    // Searching goes on after the match, so matches do not overlap: "aaa" with "aa" replaced by
    // "b" gives "ba".
    at = found + from.size();
  }
  result.append(text.substr(at));
  return result;
}

std::string CollapseWhiteSpace(std::string_view text) {
  std::string out;
  bool pending_space = false;
  for (char c : text) {
    if (IsMarkupSpace(c)) {
      // The blank is owed until another character arrives, so a run at the end writes nothing; a
      // run at the start owes nothing because `out` is still empty.
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += c;
  }
  return out;
}

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

namespace {

void AppendHexEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kUpperHexDigits[byte >> 4];
  out += kUpperHexDigits[byte & 15];
}

// Whether a UTF-8 C1 control character (U+0080 to U+009F, written C2 80 to
// C2 9F) begins at `at`: a terminal reading UTF-8 obeys those as it obeys
// the bytes below 0x20 (C2 9B opens a control sequence, as ESC [ does).
bool IsUtf8C1Control(std::string_view bytes, size_t at) {
  // The mask keeps the top three bits, so 0x80 to 0x9F match and 0xA0 does not: C2 A0, the
  // no-break space, passes. A C2 that ends the text does not match either.
  return static_cast<unsigned char>(bytes[at]) == 0xC2 && at + 1 < bytes.size() &&
         (static_cast<unsigned char>(bytes[at + 1]) & 0xE0) == 0x80;
}

}  // namespace

std::string EscapeBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size(); ++at) {
    char c = bytes[at];
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Doubled so that a backslash in the input cannot be taken for the start of an escape
      // written here.
      case '\\': out += "\\\\"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          AppendHexEscape(out, byte);
        } else if (IsUtf8C1Control(bytes, at)) {
          AppendHexEscape(out, byte);
          // ++at consumes the second byte of the pair, which the loop must not meet again on its
          // own.
          AppendHexEscape(out, static_cast<unsigned char>(bytes[++at]));
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace onebook::text
