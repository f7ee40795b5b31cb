/*
 * Turns the character references of markup into UTF-8. DecodeCharacterReferences copies text until
 * it meets "&", then has ReadReference parse what follows; that goes through NumericCodePoint for
 * "#" forms or NamedCodePoint and its tables for names, and AppendUtf8 writes the result. What
 * cannot be read as a reference is copied as it stands. DecidedLength uses the same length limit
 * to tell how much of a text can be decoded before more of it is known, so a change to what
 * ReadReference accepts must be matched there.
 */
#include "text/character_references.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "text/ascii.h"

namespace onebook::text {
namespace {

// The named character references of HTML 4.

// U+00A0 to U+00FF, in order.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// U+0391 to U+03A9 and U+03B1 to U+03C9; U+03A2 has no name.
constexpr std::array<std::string_view, 25> kGreekCapitalNames = {
    "Alpha", "Beta", "Gamma", "Delta",   "Epsilon", "Zeta", "Eta", "Theta", "Iota",
    "Kappa", "Lambda", "Mu", "Nu",      "Xi",      "Omicron", "Pi", "Rho",  "",
    "Sigma", "Tau", "Upsilon", "Phi",   "Chi",     "Psi",  "Omega"};
// "sigmaf" fills the slot that is empty among the capitals, so sigma has index 18 in both tables:
// 0x391 + 18 = 0x3A3 and 0x3B1 + 18 = 0x3C3.
constexpr std::array<std::string_view, 25> kGreekSmallNames = {
    "alpha", "beta", "gamma", "delta",   "epsilon", "zeta",    "eta", "theta", "iota",
    "kappa", "lambda", "mu", "nu",      "xi",      "omicron", "pi",  "rho",   "sigmaf",
    "sigma", "tau", "upsilon", "phi",   "chi",     "psi",     "omega"};

// A name with its code point written out, for characters that do not form an unbroken run and so
// cannot be numbered by their place in a table.
struct NamedCharacter {
  std::string_view name;
  unsigned long code_point;
};
// Searched from front to back, so the order carries no meaning. No entry may have code point 0,
// which NamedCodePoint returns for an unknown name.
constexpr NamedCharacter kOtherNames[] = {
    {"quot", 34},      {"amp", 38},       {"apos", 39},      {"lt", 60},        {"gt", 62},
    {"OElig", 338},    {"oelig", 339},    {"Scaron", 352},   {"scaron", 353},   {"Yuml", 376},
    {"fnof", 402},     {"circ", 710},     {"tilde", 732},    {"thetasym", 977}, {"upsih", 978},
    {"piv", 982},      {"ensp", 8194},    {"emsp", 8195},    {"thinsp", 8201},  {"zwnj", 8204},
    {"zwj", 8205},     {"lrm", 8206},     {"rlm", 8207},     {"ndash", 8211},   {"mdash", 8212},
    {"lsquo", 8216},   {"rsquo", 8217},   {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221},
    {"bdquo", 8222},   {"dagger", 8224},  {"Dagger", 8225},  {"bull", 8226},    {"hellip", 8230},
    {"permil", 8240},  {"prime", 8242},   {"Prime", 8243},   {"lsaquo", 8249},  {"rsaquo", 8250},
    {"oline", 8254},   {"frasl", 8260},   {"euro", 8364},    {"image", 8465},   {"weierp", 8472},
    {"real", 8476},    {"trade", 8482},   {"alefsym", 8501}, {"larr", 8592},    {"uarr", 8593},
    {"rarr", 8594},    {"darr", 8595},    {"harr", 8596},    {"crarr", 8629},   {"lArr", 8656},
    {"uArr", 8657},    {"rArr", 8658},    {"dArr", 8659},    {"hArr", 8660},    {"forall", 8704},
    {"part", 8706},    {"exist", 8707},   {"empty", 8709},   {"nabla", 8711},   {"isin", 8712},
    {"notin", 8713},   {"ni", 8715},      {"prod", 8719},    {"sum", 8721},     {"minus", 8722},
    {"lowast", 8727},  {"radic", 8730},   {"prop", 8733},    {"infin", 8734},   {"ang", 8736},
    {"and", 8743},     {"or", 8744},      {"cap", 8745},     {"cup", 8746},     {"int", 8747},
    {"there4", 8756},  {"sim", 8764},     {"cong", 8773},    {"asymp", 8776},   {"ne", 8800},
    {"equiv", 8801},   {"le", 8804},      {"ge", 8805},      {"sub", 8834},     {"sup", 8835},
    {"nsub", 8836},    {"sube", 8838},    {"supe", 8839},    {"oplus", 8853},   {"otimes", 8855},
    {"perp", 8869},    {"sdot", 8901},    {"lceil", 8968},   {"rceil", 8969},   {"lfloor", 8970},
    {"rfloor", 8971},  {"lang", 9001},    {"rang", 9002},    {"loz", 9674},     {"spades", 9824},
    {"clubs", 9827},   {"hearts", 9829},  {"diams", 9830},
};

// The code point a reference's name stands for (letter case counts), or 0.
unsigned long NamedCodePoint(std::string_view name) {
  // The place in the table gives the code point: "eacute" is at index 73 of the Latin-1 names, and
  // 0xA0 + 73 = 0xE9. Inserting or removing a name would shift all those after it.
  auto in = [&](const auto& names, unsigned long first) -> unsigned long {
    auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? 0 : first + static_cast<unsigned long>(found - names.begin());
  };
  // An empty name would otherwise match the gap in the Greek capitals and give U+03A2.
  if (name.empty()) return 0;
  if (unsigned long c = in(kLatin1Names, 0xA0)) return c;
  if (unsigned long c = in(kGreekCapitalNames, 0x391)) return c;
  if (unsigned long c = in(kGreekSmallNames, 0x3B1)) return c;
  for (const NamedCharacter& named : kOtherNames)
    if (named.name == name) return named.code_point;
  return 0;
}

// Numeric references 128 to 159 name no character of their own: pages
// written on Windows mean the byte of Windows-1252, and browsers read them
// so. Zero where that code page has no character either.
constexpr std::array<unsigned short, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

unsigned long NumericCodePoint(unsigned long value) {
  // 0x80 becomes 0x20AC, the euro sign; 0x81 has a zero in the table and stays 0x81.
  if (value >= 0x80 && value <= 0x9F && kWindows1252High[value - 0x80] != 0) return kWindows1252High[value - 0x80];
  return value;
}

// A longest name is "thetasym"; anything longer is no reference.
constexpr size_t kLongestReference = 10;

// Reads the reference at the start of `text` (just after its "&"); gives
// the code point and how many bytes it took, ";" included, or nothing.
std::optional<std::pair<unsigned long, size_t>> ReadReference(std::string_view text) {
  if (!text.empty() && text[0] == '#') {
    bool hex = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
    // Skips "#" or "#x". From here `i` counts bytes of `text`, while `digits` tells whether a
    // number followed at all.
    size_t i = hex ? 2 : 1;
    unsigned long value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
      int digit = hex ? HexDigitValue(text[i]) : (IsAsciiDigit(text[i]) ? text[i] - '0' : -1);
      if (digit < 0) break;
      // Capped at one past the last code point, so a long run of digits cannot overflow and wrap
      // round to a valid character. The capped value stays out of range and AppendUtf8 writes
      // U+FFFD for it.
      value = std::min<unsigned long>(value * (hex ? 16 : 10) + static_cast<unsigned long>(digit), 0x110000);
    }
    // "&#;" and "&#x" without a digit are no references, and their text stays as written.
    if (digits == 0) return std::nullopt;
    // The ";" is optional after a number: "#65;" takes 4 bytes and "#65" takes 3, both giving 65.
    // A name, below, needs its ";".
    if (i < text.size() && text[i] == ';') ++i;
    return std::make_pair(NumericCodePoint(value), i);
  }
  size_t end = text.find(';');
  // The first ";" may belong to something much later in the text; the limit keeps such a stretch
  // from being looked up as a name.
  if (end == std::string_view::npos || end > kLongestReference) return std::nullopt;
  unsigned long code_point = NamedCodePoint(text.substr(0, end));
  if (code_point == 0) return std::nullopt;
  // The ";" counts as taken: "amp;" gives 38 and 4 bytes.
  return std::make_pair(code_point, end + 1);
}

}  // namespace

void AppendUtf8(std::string& out, unsigned long c) {
  // Zero, surrogates and values past the last code point have no place in the output, so the
  // replacement character U+FFFD is written. This is also where "&#0;" ends up.
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  auto byte = [&](unsigned long value) { out += static_cast<char>(value); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // The lead byte carries the top 4 bits and the next two carry 6 each: U+20AC becomes E2 82 AC.
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

// Gives the length of the front part whose decoding cannot change when more text is appended,
// which is the position of the first "&" that may still become a reference, or the whole size. "x
// &am" gives 2, while "x &amp;" gives 7.
size_t DecidedLength(std::string_view text) {
  // A reference holds no "&" but its own first byte, so only the last "&"
  // and those within a name's reach of the end can still be running.
  auto running = [&](size_t at) {
    std::string_view rest = text.substr(at + 1);
    if (!rest.empty() && rest[0] == '#') {
      size_t i = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X') ? 2 : 1;
      while (i < rest.size() && HexDigitValue(rest[i]) >= 0) ++i;
      // Digits up to the very end may be followed by more digits or the ";", so "&#65" is still
      // open and "&#65;" is not. A number has no length limit here, as ReadReference sets none.
      return i == rest.size();
    }
    // With 10 bytes and no ";" yet, the next byte could still be a ";" that ReadReference accepts;
    // with 11 it could not.
    return rest.size() <= kLongestReference && rest.find(';') == std::string_view::npos;
  };
  const size_t last = text.rfind('&');
  if (last == std::string_view::npos) return text.size();
  // The earliest "&" with at most 10 bytes after it: for 50 bytes that is position 39. Short texts
  // start at 0, which avoids an unsigned subtraction below zero.
  const size_t reach = text.size() > kLongestReference + 1 ? text.size() - kLongestReference - 1 : 0;
  for (size_t at = text.find('&', reach); at < last; at = text.find('&', at + 1))
    if (running(at)) return at;
  // The last "&" is tested apart from the loop because it may lie before `reach` and still be
  // open, when a long number follows it.
  return running(last) ? last : text.size();
}

std::string DecodeCharacterReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (auto reference = ReadReference(text.substr(i + 1))) {
        AppendUtf8(out, reference->first);
        // Covers the bytes after the "&", and the loop's ++i covers the "&" itself. The written
        // character is not read again, so "&amp;lt;" gives "&lt;" and not "<".
        i += reference->second;
        continue;
      }
    }
    // An "&" that starts no reference is copied alone, so the text after it is still searched: in
    // "&x &lt;" the second "&" is decoded.
    out += text[i];
  }
  return out;
}

}  // namespace onebook::text
