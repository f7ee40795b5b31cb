#include "sources/markup_scanner.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/ascii.h"

namespace onebook::sources {
namespace {

bool IsMarkupSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// What may follow "<" for the "<" to open a tag, a comment or a
// declaration; any other "<" is text.
bool OpensTag(std::string_view rest) {
  if (rest.size() < 2) return false;
  char c = rest[1];
  return text::IsAsciiLetter(c) || c == '/' || c == '!' || c == '?';
}

size_t FindIgnoringCase(std::string_view text, std::string_view wanted) {
  if (wanted.size() > text.size()) return std::string_view::npos;
  for (size_t i = 0; i + wanted.size() <= text.size(); ++i) {
    if (text::EqualIgnoringAsciiCase(text.substr(i, wanted.size()), wanted)) return i;
  }
  return std::string_view::npos;
}

// ---------------------------------------------------------------------------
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
constexpr std::array<std::string_view, 25> kGreekSmallNames = {
    "alpha", "beta", "gamma", "delta",   "epsilon", "zeta",    "eta", "theta", "iota",
    "kappa", "lambda", "mu", "nu",      "xi",      "omicron", "pi",  "rho",   "sigmaf",
    "sigma", "tau", "upsilon", "phi",   "chi",     "psi",     "omega"};

struct NamedCharacter {
  std::string_view name;
  unsigned long code_point;
};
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
  auto in = [&](const auto& names, unsigned long first) -> unsigned long {
    auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? 0 : first + static_cast<unsigned long>(found - names.begin());
  };
  if (name.empty()) return 0;
  if (unsigned long c = in(kLatin1Names, 0xA0)) return c;
  if (unsigned long c = in(kGreekCapitalNames, 0x391)) return c;
  if (unsigned long c = in(kGreekSmallNames, 0x3B1)) return c;
  for (const NamedCharacter& named : kOtherNames)
    if (named.name == name) return named.code_point;
  return 0;
}

// A longest name is "thetasym"; anything longer is no reference.
constexpr size_t kLongestReference = 10;

// Reads the reference at the start of `text` (just after its "&"); gives
// the code point and how many bytes it took, ";" included, or nothing.
std::optional<std::pair<unsigned long, size_t>> ReadReference(std::string_view text) {
  if (!text.empty() && text[0] == '#') {
    bool hex = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
    size_t i = hex ? 2 : 1;
    unsigned long value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
      int digit = hex ? text::HexDigitValue(text[i]) : (text::IsAsciiDigit(text[i]) ? text[i] - '0' : -1);
      if (digit < 0) break;
      value = std::min<unsigned long>(value * (hex ? 16 : 10) + static_cast<unsigned long>(digit), 0x110000);
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && text[i] == ';') ++i;
    return std::make_pair(value, i);
  }
  size_t end = text.find(';');
  if (end == std::string_view::npos || end > kLongestReference) return std::nullopt;
  unsigned long code_point = NamedCodePoint(text.substr(0, end));
  if (code_point == 0) return std::nullopt;
  return std::make_pair(code_point, end + 1);
}

}  // namespace

void AppendUtf8(std::string& out, unsigned long c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  auto byte = [&](unsigned long value) { out += static_cast<char>(value); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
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

std::string DecodeCharacterReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (auto reference = ReadReference(text.substr(i + 1))) {
        AppendUtf8(out, reference->first);
        i += reference->second;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string CollapseWhiteSpace(std::string_view text) {
  std::string out;
  bool pending_space = false;
  for (char c : text) {
    if (IsMarkupSpace(c)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += c;
  }
  return out;
}

std::string_view LocalName(std::string_view name) {
  size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string_view> MarkupToken::Attribute(std::string_view lower_case_name) const {
  for (const MarkupAttribute& attribute : attributes)
    if (attribute.name == lower_case_name) return attribute.value;
  return std::nullopt;
}

std::string MarkupToken::DecodedText() const {
  return text_is_literal ? std::string(text) : DecodeCharacterReferences(text);
}

bool MarkupScanner::Next(MarkupToken& token) {
  token = MarkupToken();
  if (!literal_element_.empty()) {
    size_t end = FindIgnoringCase(rest_, "</" + literal_element_);
    if (end == std::string_view::npos) end = rest_.size();
    literal_element_.clear();
    if (end > 0) {
      token.text = rest_.substr(0, end);
      token.text_is_literal = true;
      rest_.remove_prefix(end);
      return true;
    }
  }
  while (!rest_.empty()) {
    if (rest_[0] == '<' && OpensTag(rest_)) {
      if (ReadTag(token)) return true;
      continue;  // a comment or declaration, skipped
    }
    // Text up to the next "<" that opens something.
    size_t end = 1;
    while (end < rest_.size() && !(rest_[end] == '<' && OpensTag(rest_.substr(end)))) ++end;
    token.kind = MarkupToken::Kind::kText;
    token.text = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return true;
  }
  return false;
}

// Reads what starts at the "<" in front of rest_. True for a tag or a CDATA
// section (now in `token`); false for something skipped.
bool MarkupScanner::ReadTag(MarkupToken& token) {
  auto skip_past = [&](std::string_view terminator) {
    size_t end = rest_.find(terminator);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + terminator.size());
  };
  if (rest_.starts_with("<!--")) {
    rest_.remove_prefix(4);
    skip_past("-->");
    return false;
  }
  if (rest_.starts_with("<![CDATA[")) {
    rest_.remove_prefix(9);
    size_t end = rest_.find("]]>");
    token.kind = MarkupToken::Kind::kText;
    token.text = rest_.substr(0, end);
    token.text_is_literal = true;
    skip_past("]]>");
    return true;
  }
  if (rest_[1] == '!' || rest_[1] == '?') {
    skip_past(">");
    return false;
  }

  bool end_tag = rest_[1] == '/';
  rest_.remove_prefix(end_tag ? 2 : 1);
  size_t name_end = 0;
  while (name_end < rest_.size() && !IsMarkupSpace(rest_[name_end]) && rest_[name_end] != '>' &&
         rest_[name_end] != '/')
    ++name_end;
  token.kind = end_tag ? MarkupToken::Kind::kEndTag : MarkupToken::Kind::kStartTag;
  token.name = text::LowerCaseAscii(rest_.substr(0, name_end));
  rest_.remove_prefix(name_end);
  if (end_tag) {
    skip_past(">");
    return true;
  }
  ReadAttributes(token);
  if (!token.self_closing && (token.name == "script" || token.name == "style")) literal_element_ = token.name;
  return true;
}

void MarkupScanner::ReadAttributes(MarkupToken& token) {
  auto skip_spaces = [&] {
    while (!rest_.empty() && IsMarkupSpace(rest_[0])) rest_.remove_prefix(1);
  };
  for (;;) {
    skip_spaces();
    if (rest_.empty()) return;
    if (rest_[0] == '>') {
      rest_.remove_prefix(1);
      return;
    }
    if (rest_.starts_with("/>")) {
      token.self_closing = true;
      rest_.remove_prefix(2);
      return;
    }
    size_t name_end = 0;
    while (name_end < rest_.size() && !IsMarkupSpace(rest_[name_end]) && rest_[name_end] != '=' &&
           rest_[name_end] != '>' && rest_[name_end] != '/')
      ++name_end;
    if (name_end == 0) {  // a stray "=" or "/": step over it
      rest_.remove_prefix(1);
      continue;
    }
    MarkupAttribute attribute{text::LowerCaseAscii(rest_.substr(0, name_end)), {}};
    rest_.remove_prefix(name_end);
    skip_spaces();
    if (!rest_.empty() && rest_[0] == '=') {
      rest_.remove_prefix(1);
      skip_spaces();
      std::string_view value;
      if (!rest_.empty() && (rest_[0] == '"' || rest_[0] == '\'')) {
        size_t close = rest_.find(rest_[0], 1);
        if (close == std::string_view::npos) close = rest_.size();
        value = rest_.substr(1, close - 1);
        rest_.remove_prefix(std::min(rest_.size(), close + 1));
      } else {
        size_t end = 0;
        while (end < rest_.size() && !IsMarkupSpace(rest_[end]) && rest_[end] != '>') ++end;
        value = rest_.substr(0, end);
        rest_.remove_prefix(end);
      }
      attribute.value = DecodeCharacterReferences(value);
    }
    token.attributes.push_back(std::move(attribute));
  }
}

}  // namespace onebook::sources
