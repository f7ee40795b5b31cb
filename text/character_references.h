// HTML character references ("&amp;", "&#233;", "&#xE9;") turned into the
// characters they stand for, written as UTF-8. Text in any code page that
// keeps ASCII as ASCII can be read this way once it is UTF-8; the
// references themselves are plain ASCII.
#pragma once

#include <string>
#include <string_view>

namespace onebook::text {

// Every reference decoded, as a browser reads one in text:
//   - named: the character names of HTML 4, letter case counting, each
//     ended by ";" ("&eacute;", "&mdash;", "&amp;");
//   - decimal "&#233;" and hexadecimal "&#xE9;" / "&#XE9;", the ";" optional;
//     128 to 159 are read as Windows-1252 bytes (as browsers do: "&#150;" is
//     an en dash), and zero, surrogates and values past U+10FFFF become
//     U+FFFD.
// A reference that names no character ("&unknown;", "&amp" without ";",
// "&#;", a lone "&") is left as written. Every other byte passes unchanged.
std::string DecodeCharacterReferences(std::string_view text);

// How many leading bytes of `text` decode the same whatever follows them:
// all of it but a reference that may still be running at its end ("&am",
// "&#12"). Decoding text a piece at a time, each piece cut here, gives what
// decoding it whole gives.
size_t DecidedLength(std::string_view text);

// One code point as UTF-8; zero, a surrogate or anything past U+10FFFF
// becomes U+FFFD.
void AppendUtf8(std::string& out, unsigned long code_point);

}  // namespace onebook::text
