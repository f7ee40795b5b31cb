#include "text/case_folding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "text/character_references.h"

namespace onebook::text {
namespace {

struct FoldRun {
  char32_t first;
  char32_t last;
  uint8_t stride;
  int32_t delta;
};

constexpr FoldRun kFoldRuns[] = {
#include "text/case_folding_table.inc"
};

static_assert(std::is_sorted(std::begin(kFoldRuns), std::end(kFoldRuns),
                             [](const FoldRun& a, const FoldRun& b) { return a.last < b.first; }));

// The well-formed UTF-8 character at the front of `bytes` and its length;
// a length of 0 when there is none (a stray, overlong or cut-short
// sequence, a surrogate, or past U+10FFFF).
struct Decoded {
  char32_t code_point = 0;
  size_t length = 0;
};

Decoded DecodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;  // the smallest value this length may carry
  if (lead < 0x80) return {lead, 1};
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (bytes.size() < length) return {};
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if ((byte & 0xC0) != 0x80) return {};
    value = value << 6 | (byte & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

}  // namespace

char32_t FoldCodePoint(char32_t code_point) {
  // The last run beginning at or before the character.
  const FoldRun* run = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), code_point,
                                        [](char32_t value, const FoldRun& r) { return value < r.first; });
  if (run == std::begin(kFoldRuns)) return code_point;
  --run;
  if (code_point > run->last || (code_point - run->first) % run->stride != 0) return code_point;
  return static_cast<char32_t>(static_cast<int64_t>(code_point) + run->delta);
}

std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char byte = utf8[i];
    if (static_cast<unsigned char>(byte) < 0x80) {  // ASCII: only A-Z fold
      out += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
      ++i;
      continue;
    }
    const Decoded decoded = DecodeUtf8(utf8.substr(i));
    if (decoded.length == 0) {
      out += byte;
      ++i;
      continue;
    }
    const char32_t folded = FoldCodePoint(decoded.code_point);
    if (folded == decoded.code_point)
      out.append(utf8.substr(i, decoded.length));
    else
      AppendUtf8(out, folded);
    i += decoded.length;
  }
  return out;
}

}  // namespace onebook::text
