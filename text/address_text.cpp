/*
 * Codes and decodes percent escapes byte by byte, and cuts paths and addresses apart by searching
 * for "/" and ":". Both decoders use EscapeAt as their test and EscapedByte for the value; they
 * differ in what a "%" that starts no escape does to the result. NormalizePath treats the parts of
 * a path as a stack. No state is kept between calls, but SchemeOf returns a view into its
 * argument, which must outlive the result.
 */
#include "text/address_text.h"

#include <vector>

#include "text/ascii.h"

namespace onebook::text {
namespace {

bool IsUnreservedOrSlash(unsigned char c) {
  return IsAsciiLetter(static_cast<char>(c)) || IsAsciiDigit(static_cast<char>(c)) || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// Whether text[at] starts a "%XX" escape.
bool EscapeAt(std::string_view text, std::size_t at) {
  // `at` must lie inside the text. The length is tested before the digits are read, so "%" or "%4"
  // at the very end is no escape.
  return text[at] == '%' && at + 2 < text.size() && HexDigitValue(text[at + 1]) >= 0 &&
         HexDigitValue(text[at + 2]) >= 0;
}

char EscapedByte(std::string_view text, std::size_t at) {
  // Needs EscapeAt to have said yes, since HexDigitValue gives -1 for anything else. "%41" gives 4
  // * 16 + 1 = 65, the letter "A".
  return static_cast<char>(HexDigitValue(text[at + 1]) * 16 + HexDigitValue(text[at + 2]));
}

}  // namespace

void AppendPercentEscape(std::string& out, unsigned char byte) {
  out += '%';
  out += kUpperHexDigits[byte >> 4];
  out += kUpperHexDigits[byte & 15];
}

std::string PercentEncodePath(std::string_view path) {
  std::string encoded;
  encoded.reserve(path.size());
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    // "%" is not spared, so a path that is already encoded gets encoded again: "%20" becomes
    // "%2520".
    if (IsUnreservedOrSlash(byte))
      encoded += c;
    else
      AppendPercentEscape(encoded, byte);
  }
  return encoded;
}

std::string PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (EscapeAt(text, i)) {
      decoded += EscapedByte(text, i);
      // The loop's own ++i takes the third byte. Decoded bytes are not looked at again: "%2541"
      // gives "%41".
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::optional<std::string> PercentDecodeStrict(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (!EscapeAt(text, i)) return std::nullopt;
    decoded += EscapedByte(text, i);
    i += 2;
  }
  return decoded;
}

std::string FolderOf(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string FileNameOf(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name);
  return path;
}

std::optional<std::string> NormalizePath(std::string_view path) {
  std::vector<std::string> parts;
  std::string slashed = ReplaceAll(path, "\\", "/");
  SplitString(slashed, "/", parts, /*keep_empty=*/false);
  std::vector<std::string> kept;
  for (std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      // In "a/../../b" the first ".." removes "a" and the second finds nothing left to remove.
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  std::string joined;
  for (const std::string& part : kept) joined += (joined.empty() ? "" : "/") + part;
  // Holds no leading or trailing "/". "a/.." gives an empty string, which is a result and not a
  // failure.
  return joined;
}

std::string_view SchemeOf(std::string_view address) {
  std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0 || !IsAsciiLetter(address[0])) return {};
  for (std::size_t i = 1; i < colon; ++i) {
    char c = address[i];
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return address.substr(0, colon);
}

}  // namespace onebook::text
