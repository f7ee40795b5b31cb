#include "search/page_text.h"

#include <vector>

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
  return text::CollapseWhiteSpace(text::FoldCase(text::ReplaceAll(readable, kNoBreakSpace, " ")));
}

std::string SearchText(std::string_view page, std::string_view name) { return FoldedText(ReadableText(page, name)); }

std::string SearchTextQuery(std::string_view typed) { return FoldedText(text::TrimControlAndBlank(typed)); }

std::optional<TextHit> FindFolded(std::string_view readable, std::string_view query) {
  if (query.empty()) return std::nullopt;
  // The folded text so far, and for each of its bytes where its character
  // begins in `readable`: the same text as FoldedText, built a character at
  // a time so that the search can stop at the hit.
  std::string folded;
  std::vector<size_t> origins;
  size_t space_at = std::string_view::npos;  // a run of blanks not yet written
  for (size_t i = 0; i < readable.size();) {
    const size_t length = CharacterLength(readable, i);
    const std::string_view piece = readable.substr(i, length);
    if ((length == 1 && text::IsMarkupSpace(piece[0])) || piece == kNoBreakSpace) {
      if (space_at == std::string_view::npos && !folded.empty()) space_at = i;
      i += length;
      continue;
    }
    if (space_at != std::string_view::npos) {
      folded += ' ';
      origins.push_back(space_at);
      space_at = std::string_view::npos;
    }
    const std::string piece_folded =
        length == 1 ? std::string(1, text::AsciiLower(piece[0])) : text::FoldCase(piece);
    folded += piece_folded;
    origins.insert(origins.end(), piece_folded.size(), i);
    i += length;
    if (folded.size() >= query.size() && folded.ends_with(query))
      return TextHit{origins[folded.size() - query.size()], i};
  }
  return std::nullopt;
}

}  // namespace onebook::search
