// The text a search looks in: what a reader sees of a page, in a form in
// which a query typed in any letter case, with any spacing, finds it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace onebook::search {

// `readable` (text as ReadableText gives it) with letter case folded as
// Unicode's simple case folding does and every run of blanks, no-break
// spaces included, one space; no blank at either end.
std::string FoldedText(std::string_view readable);

// The text a reader sees of the entry `name` (ReadableText, hit_context.h:
// tags, comments, the head, scripts and styles gone, character references
// decoded, a block boundary a blank), folded (FoldedText).
std::string SearchText(std::string_view page, std::string_view name);

// A typed query in the same form, its ends trimmed; empty when nothing is
// left to search for.
std::string SearchTextQuery(std::string_view typed);

// Where `query` (as SearchTextQuery gives it, not empty) first stands in
// `readable` once that is folded: the bytes of `readable` from `begin` up to
// `end`. Nothing when FoldedText(readable) does not hold it.
struct TextHit {
  std::size_t begin = 0;
  std::size_t end = 0;
};
std::optional<TextHit> FindFolded(std::string_view readable, std::string_view query);

// The bytes of `readable` that give the `folded_length` bytes at
// `folded_at` of FoldedText(readable); nothing when that is past its end.
// Reading stops at the hit's end.
std::optional<TextHit> HitInReadable(std::string_view readable, std::size_t folded_at, std::size_t folded_length);

}  // namespace onebook::search
