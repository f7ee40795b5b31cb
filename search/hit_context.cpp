#include "search/hit_context.h"

#include <algorithm>
#include <array>
#include <map>

#include "archive/entry_format.h"
#include "search/page_text.h"
#include "text/ascii.h"
#include "text/character_references.h"

namespace onebook::search {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Elements that run inside a line: their tags part no words. Every other
// tag stands between blocks, lines or cells, and does.
constexpr std::array<std::string_view, 31> kInlineElements = {
    "a",    "abbr", "acronym", "b",    "bdi",  "bdo",   "big",  "cite", "code", "dfn", "em",
    "font", "i",    "kbd",     "label", "mark", "q",    "s",    "samp", "small", "span", "strike",
    "strong", "sub", "sup",    "time", "tt",   "u",     "var",  "wbr",  "nobr"};

// Elements whose content the reader never sees as text. The head is
// skipped only up to an end tag it has: without one, the body would go too.
constexpr std::array<std::string_view, 4> kHiddenElements = {"script", "style", "title", "template"};

bool IsInline(std::string_view name) {
  return std::find(kInlineElements.begin(), kInlineElements.end(), name) != kInlineElements.end();
}

bool IsHidden(std::string_view name) {
  return std::find(kHiddenElements.begin(), kHiddenElements.end(), name) != kHiddenElements.end();
}

// Reads the tag whose name starts at `at` (just after "<" or "</") into
// `name`, lower-cased; gives the position after its ">", or the end. A ">"
// inside a quoted attribute value does not end it.
size_t SkipTag(std::string_view page, size_t at, std::string& name) {
  size_t i = at;
  while (i < page.size() && (text::IsAsciiLetter(page[i]) || text::IsAsciiDigit(page[i]) || page[i] == ':' ||
                             page[i] == '-'))
    ++i;
  name = text::LowerCaseAscii(page.substr(at, i - at));
  bool after_equals = false;
  for (; i < page.size() && page[i] != '>'; ++i) {
    char c = page[i];
    if ((c == '"' || c == '\'') && after_equals) {
      size_t close = page.find(c, i + 1);
      if (close == std::string_view::npos) return page.size();
      i = close;
      after_equals = false;
    } else if (c == '=') {
      after_equals = true;
    } else if (!text::IsMarkupSpace(c)) {
      after_equals = false;
    }
  }
  return std::min(i + 1, page.size());
}

// Positions in UTF-8 text, a character at a time.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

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
  const std::string lowered = text::LowerCaseAscii(page);
  std::string out;
  out.reserve(page.size());
  std::string name;
  std::map<std::string, size_t> end_tags;  // by element name; npos: none further on
  size_t i = 0;
  while (i < page.size()) {
    if (page[i] != '<' || i + 1 == page.size()) {
      // The text up to the next tag, at once.
      size_t next = page.find('<', i + 1);
      if (next == std::string_view::npos) next = page.size();
      out.append(page.substr(i, next - i));
      i = next;
      continue;
    }
    if (lowered.compare(i, 4, "<!--") == 0) {
      size_t end = lowered.find("-->", i + 4);
      i = end == std::string_view::npos ? page.size() : end + 3;
      continue;
    }
    char next = page[i + 1];
    bool end_tag = next == '/' && i + 2 < page.size() && text::IsAsciiLetter(page[i + 2]);
    if (next == '!' || next == '?') {  // a declaration or processing instruction
      size_t end = page.find('>', i);
      i = end == std::string_view::npos ? page.size() : end + 1;
      continue;
    }
    if (!end_tag && !text::IsAsciiLetter(next)) {  // a "<" that opens nothing
      out += page[i++];
      continue;
    }
    i = SkipTag(page, i + (end_tag ? 2 : 1), name);
    if (!IsInline(name)) out += ' ';
    if (end_tag) continue;
    if (IsHidden(name) || name == "head") {
      // Where the element's end tag stands at or after `i`. An earlier
      // answer still holds while it lies ahead (or there was none), so no
      // stretch of the page is searched twice for the same end tag.
      size_t& close = end_tags[name];
      if (close != std::string_view::npos && close < i) close = lowered.find("</" + name, i);
      if (close != std::string_view::npos)
        i = close;
      else if (name != "head")
        i = page.size();
    }
  }
  return text::CollapseWhiteSpace(text::DecodeCharacterReferences(out));
}

std::string ReadableText(std::string_view page, std::string_view name) {
  if (archive::IsWebPageName(name)) return PageText(page);
  return text::CollapseWhiteSpace(page);
}

HitContext TextAroundFirstHit(std::string_view text, std::string_view query, size_t width) {
  return TextAroundHit(text, FindFolded(text, SearchTextQuery(query)), width);
}

HitContext TextAroundHit(std::string_view text, std::optional<TextHit> found, size_t width) {
  HitContext context;
  if (!found) {
    size_t end = ForwardCharacters(text, 0, width);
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
  size_t budget = width - std::min(width, CountCharacters(text.substr(hit, hit_end - hit)));
  size_t before_room = CountCharacters(text.substr(0, hit));
  size_t after_room = CountCharacters(text.substr(hit_end));
  // Half the room on each side; what one side cannot use goes to the other.
  size_t before = std::min(budget / 2, before_room);
  size_t after = std::min(budget - before, after_room);
  before = std::min(budget - after, before_room);

  size_t start = BackCharacters(text, hit, before);
  size_t end = ForwardCharacters(text, hit_end, after);
  // Whole words, where that costs less than half the text of that side.
  if (start > 0 && text[start - 1] != ' ') {
    size_t space = text.find(' ', start);
    if (space < hit && 2 * CountCharacters(text.substr(start, space - start)) < before) start = space + 1;
  }
  if (end < text.size() && text[end] != ' ') {
    size_t space = text.rfind(' ', end);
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

}  // namespace onebook::search
