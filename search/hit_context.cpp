/*
 * Turns a page into readable text and cuts a short piece around a search hit from such text.
 * TextAroundFirstHit finds the query and hands the hit to TextAroundHit, which shares the width
 * out between both sides and moves the cuts to blanks where that costs little. WithShortLead can
 * then shorten the words before the hit. Offsets are in bytes while widths count characters, so
 * the small helpers convert between the two.
 */
#include "search/hit_context.h"

#include <algorithm>
#include <array>

#include "archive/entry_format.h"
#include "search/page_text.h"
#include "search/search_text_reader.h"
#include "text/ascii.h"
#include "text/character_references.h"

namespace onebook::search {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Positions in UTF-8 text, a character at a time.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Steps over a lead byte and its continuation bytes together, so a position that starts on a
// character's boundary ends on one, at the latest at the text's end.
size_t ForwardCharacters(std::string_view text, size_t at, size_t count) {
  for (; count > 0 && at < text.size(); --count) {
    ++at;
    while (at < text.size() && IsContinuationByte(text[at])) ++at;
  }
  return at;
}

size_t BackCharacters(std::string_view text, size_t at, size_t count) {
  for (; count > 0 && at > 0; --count) {
    --at;
    while (at > 0 && IsContinuationByte(text[at])) --at;
  }
  return at;
}

size_t CountCharacters(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

}  // namespace

std::string PageText(std::string_view page) {
  SearchTextReader reader(true);
  reader.Append(page);
  reader.Finish();
  return reader.TakeReadable();
}

std::string ReadableText(std::string_view page, std::string_view name) {
  SearchTextReader reader(archive::IsWebPageName(name));
  reader.Append(page);
  reader.Finish();
  return reader.TakeReadable();
}

HitContext TextAroundFirstHit(std::string_view text, std::string_view query, size_t width) {
  return TextAroundHit(text, FindFolded(text, SearchTextQuery(query)), width);
}

HitContext TextAroundHit(std::string_view text, std::optional<TextHit> found, size_t width) {
  HitContext context;
  if (!found) {
    size_t end = ForwardCharacters(text, 0, width);
    // A cut inside a word moves back to the last blank if that drops less than half the width: at
    // 80, up to 39 characters.
    if (end < text.size() && text[end] != ' ') {
      size_t space = text.rfind(' ', end);
      if (space != std::string_view::npos && 2 * CountCharacters(text.substr(space, end - space)) < width) end = space;
    }
    context.after = std::string(text::TrimControlAndBlank(text.substr(0, end)));
    if (end < text.size()) context.after += kEllipsis;
    return context;
  }
  const size_t hit = found->begin;
  const size_t hit_end = found->end;
  // A hit of `width` characters or more leaves a budget of 0 instead of wrapping round.
  size_t budget = width - std::min(width, CountCharacters(text.substr(hit, hit_end - hit)));
  size_t before_room = CountCharacters(text.substr(0, hit));
  size_t after_room = CountCharacters(text.substr(hit_end));
  // Half the room on each side; what one side cannot use goes to the other.
  size_t before = std::min(budget / 2, before_room);
  size_t after = std::min(budget - before, after_room);
  // With a budget of 70, 200 characters before and 10 after: `before` is 35, `after` 10, then
  // `before` grows to 60.
  before = std::min(budget - after, before_room);

  size_t start = BackCharacters(text, hit, before);
  size_t end = ForwardCharacters(text, hit_end, after);
  // Whole words, where that costs less than half the text of that side.
  if (start > 0 && text[start - 1] != ' ') {
    size_t space = text.find(' ', start);
    // npos exceeds `hit`, so the first test also covers finding no blank.
    if (space < hit && 2 * CountCharacters(text.substr(start, space - start)) < before) start = space + 1;
  }
  if (end < text.size() && text[end] != ' ') {
    size_t space = text.rfind(' ', end);
    // A blank inside the hit must not become the end.
    if (space != std::string_view::npos && space >= hit_end &&
        2 * CountCharacters(text.substr(space, end - space)) < after)
      end = space;
  }
  context.before = std::string(start > 0 ? kEllipsis : "");
  context.before += text.substr(start, hit - start);
  context.hit = text.substr(hit, hit_end - hit);
  context.after = text.substr(hit_end, end - hit_end);
  while (!context.after.empty() && context.after.back() == ' ') context.after.pop_back();
  if (end < text.size()) context.after += kEllipsis;
  return context;
}

HitContext WithShortLead(HitContext context, size_t characters) {
  std::string_view before = context.before;
  const bool cut_already = before.starts_with(kEllipsis);
  // The old mark comes off so that it is neither counted nor doubled.
  if (cut_already) before.remove_prefix(kEllipsis.size());
  if (CountCharacters(before) <= characters) return context;
  size_t start = BackCharacters(before, before.size(), characters);
  // From the next word on, where that leaves any.
  const size_t space = before.find(' ', start);
  // A blank that ends the lead would leave nothing after it: "unbelievable " cut to 4 characters
  // stays "ble ".
  if (start > 0 && before[start - 1] != ' ' && space != std::string_view::npos && space + 1 < before.size())
    start = space + 1;
  // `before` views the string replaced here, so the new one is built in full first.
  context.before = std::string(kEllipsis) + std::string(before.substr(start));
  return context;
}

}  // namespace onebook::search
