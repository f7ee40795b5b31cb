// Small text helpers every layer shares: ASCII letter case, hexadecimal
// digits, trimming and splitting. Book names and addresses are bytes in
// whatever code page the book was written in; these helpers touch the
// ASCII range only and pass every other byte through unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace onebook::text {

constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// The white space of HTML and XML markup: blank, tab, line feed, carriage
// return and form feed.
constexpr bool IsMarkupSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// One unsigned comparison each: the search folds every byte of every page
// through these.
constexpr char AsciiUpper(char c) {
  return static_cast<unsigned char>(c - 'a') < 26 ? static_cast<char>(c - ('a' - 'A')) : c;
}
constexpr char AsciiLower(char c) {
  return static_cast<unsigned char>(c - 'A') < 26 ? static_cast<char>(c + ('a' - 'A')) : c;
}

std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
bool EqualIgnoringAsciiCase(std::string_view left, std::string_view right);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// The value of one hexadecimal digit (either letter case), or -1.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// Removes leading and trailing bytes of value 0x20 or less.
std::string_view TrimControlAndBlank(std::string_view text);

// Splits `text` at every occurrence of `separator`, in order, into `pieces`
// (cleared first). Empty pieces are kept only when asked; a trailing
// separator never gives an empty last piece, a leading one gives an empty
// first piece when empty pieces are kept. An empty separator splits nothing.
void SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& pieces,
                 bool keep_empty);

// Bytes as stored, except that those below 0x20, 0x7F and the backslash are
// written as \n, \r, \t, \\ or \xHH, and so is each byte of a UTF-8 C1
// control character (C2 80 to C2 9F, as \xC2\x9B): a name or path shown on
// a terminal stays on one line, never holds a TAB and cannot drive the
// terminal.
std::string EscapeBytes(std::string_view bytes);

// Every occurrence of `from` replaced by `to`, left to right; the inserted
// text is not searched again.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Runs of markup white space made one blank, and none at either end: how
// text written over several lines of markup reads.
std::string CollapseWhiteSpace(std::string_view text);

// Text made safe to stand in HTML, between tags or in a quoted attribute:
// "&", "<", ">", '"' and "'" written as character references.
std::string EscapeHtml(std::string_view text);

}  // namespace onebook::text
