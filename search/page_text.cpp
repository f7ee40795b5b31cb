#include "search/page_text.h"

#include "search/hit_context.h"
#include "text/ascii.h"
#include "text/case_folding.h"

namespace onebook::search {
namespace {

constexpr std::string_view kNoBreakSpace = "\u00a0";

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the character that begins at `at`: a lead byte and the
// continuation bytes after it (at most three). A malformed piece is folded
// byte by byte, as FoldCase does.
size_t CharacterLength(std::string_view text, size_t at) {
  size_t length = 1;
  if (static_cast<unsigned char>(text[at]) >= 0xC0)
    while (length < 4 && at + length < text.size() && IsContinuationByte(text[at + length])) ++length;
  return length;
}

}  // namespace

std::string FoldedText(std::string_view readable) {
  // One pass for what reads as CollapseWhiteSpace(FoldCase(no-break spaces
  // made blanks)): every page's text goes through it on each search.
  std::string out;
  out.reserve(readable.size());
  bool pending_space = false;
  for (size_t i = 0; i < readable.size();) {
    const char c = readable[i];
    size_t length = 1;
    bool space = text::IsMarkupSpace(c);
    if (static_cast<unsigned char>(c) >= 0x80) {
      length = CharacterLength(readable, i);
      space = readable.substr(i, length) == kNoBreakSpace;
    }
    if (space) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      if (length == 1)
        out += text::AsciiLower(c);
      else
        out += text::FoldCase(readable.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::string SearchText(std::string_view page, std::string_view name) { return FoldedText(ReadableText(page, name)); }

std::string SearchTextQuery(std::string_view typed) { return FoldedText(text::TrimControlAndBlank(typed)); }

std::optional<TextHit> FindFolded(std::string_view readable, std::string_view query) {
  if (query.empty()) return std::nullopt;
  const std::string folded = FoldedText(readable);
  const size_t at = folded.find(query);
  if (at == std::string::npos) return std::nullopt;
  return HitInReadable(readable, at, query.size());
}

std::optional<TextHit> HitInReadable(std::string_view readable, size_t folded_at, size_t folded_length) {
  // Walks `readable` as FoldedText reads it, counting the folded bytes each
  // character gives, until the hit's start and end are passed.
  size_t count = 0;  // folded bytes so far
  bool pending_space = false;
  std::optional<TextHit> hit;
  const size_t folded_end = folded_at + folded_length;
  for (size_t i = 0; i < readable.size();) {
    const size_t length = CharacterLength(readable, i);
    const std::string_view piece = readable.substr(i, length);
    if ((length == 1 && text::IsMarkupSpace(piece[0])) || piece == kNoBreakSpace) {
      if (count > 0) pending_space = true;
      i += length;
      continue;
    }
    if (pending_space) {
      if (hit && count + 1 > folded_end) break;
      ++count;  // the one space a run of blanks becomes
      pending_space = false;
    }
    if (!hit && count >= folded_at) hit = TextHit{i, i};
    count += length == 1 ? 1 : text::FoldCase(piece).size();
    i += length;
    if (hit && count <= folded_end) hit->end = i;
    if (hit && count >= folded_end) break;
  }
  if (hit && hit->end == hit->begin) return std::nullopt;
  return hit;
}

}  // namespace onebook::search
