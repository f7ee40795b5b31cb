#include "search/search_text_reader.h"

#include <algorithm>
#include <array>

#include "search/page_text.h"
#include "search/query_finder.h"
#include "text/ascii.h"
#include "text/character_references.h"

namespace onebook::search {
namespace {

constexpr size_t npos = std::string_view::npos;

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
// `name`, lower-cased; gives the position after its ">", or the end, and
// whether its ">" was there. A ">" inside a quoted attribute value does not
// end it.
size_t SkipTag(std::string_view page, size_t at, std::string& name, bool& closed) {
  size_t i = at;
  while (i < page.size() && (text::IsAsciiLetter(page[i]) || text::IsAsciiDigit(page[i]) || page[i] == ':' ||
                             page[i] == '-'))
    ++i;
  name = text::LowerCaseAscii(page.substr(at, i - at));
  closed = false;
  bool after_equals = false;
  for (; i < page.size() && page[i] != '>'; ++i) {
    char c = page[i];
    if ((c == '"' || c == '\'') && after_equals) {
      size_t close = page.find(c, i + 1);
      if (close == npos) return page.size();
      i = close;
      after_equals = false;
    } else if (c == '=') {
      after_equals = true;
    } else if (!text::IsMarkupSpace(c)) {
      after_equals = false;
    }
  }
  closed = i < page.size();
  return std::min(i + 1, page.size());
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How much of `text` holds only whole characters as folding reads them: a
// lead byte takes up to three continuation bytes after it, so one close to
// the end may still grow.
size_t SettledLength(std::string_view text) {
  size_t at = text.size();
  while (at > 0 && text.size() - at < 3 && IsContinuationByte(text[at - 1])) --at;
  if (at > 0 && static_cast<unsigned char>(text[at - 1]) >= 0xC0) return at - 1;
  return text.size();
}

}  // namespace

void SearchTextReader::Append(std::string_view bytes) {
  page_.append(bytes);
  if (markup_) {
    ReadMarkup();
    Decode();
  } else {
    Collapse(bytes);
  }
  Fold();
}

void SearchTextReader::Finish() {
  finished_ = true;
  if (markup_) {
    ReadMarkup();
    Decode();
  }
  Fold();
}

// Tags, comments, declarations and hidden elements out of the page; each
// tag of a block a blank. Whatever the bytes so far cannot settle (a tag
// without its ">", a hidden element without its end tag yet) waits for more.
void SearchTextReader::ReadMarkup() {
  const std::string_view page = page_;
  while (at_ < page.size() || !hidden_.empty()) {
    if (!hidden_.empty()) {
      // Where the element's end tag stands at or after `at_`. An earlier
      // answer still holds while it lies ahead (or there was none), so no
      // stretch of the page is searched twice for the same end tag.
      size_t& close = end_tags_[hidden_];
      if (close != npos && close < at_) {
        const size_t found = QueryFinder("</" + hidden_).Find(page.substr(at_));
        close = found == npos ? npos : at_ + found;
      }
      if (close == npos && !finished_) {
        close = 0;  // not known yet: looked for again with more of the page
        return;
      }
      if (close != npos)
        at_ = close;
      else if (hidden_ != "head")
        at_ = page.size();
      hidden_.clear();
      continue;
    }
    if (page[at_] != '<' || at_ + 1 == page.size()) {
      if (page[at_] == '<' && !finished_) return;
      // The text up to the next tag, at once.
      size_t next = page.find('<', at_ + 1);
      if (next == npos) next = page.size();
      visible_.append(page.substr(at_, next - at_));
      at_ = next;
      continue;
    }
    if (at_ + 4 > page.size() && !finished_) return;
    if (page.compare(at_, 4, "<!--") == 0) {
      size_t end = page.find("-->", at_ + 4);
      if (end == npos && !finished_) return;
      at_ = end == npos ? page.size() : end + 3;
      continue;
    }
    char next = page[at_ + 1];
    bool end_tag = next == '/' && at_ + 2 < page.size() && text::IsAsciiLetter(page[at_ + 2]);
    if (next == '!' || next == '?') {  // a declaration or processing instruction
      size_t end = page.find('>', at_);
      if (end == npos && !finished_) return;
      at_ = end == npos ? page.size() : end + 1;
      continue;
    }
    if (!end_tag && !text::IsAsciiLetter(next)) {  // a "<" that opens nothing
      visible_ += page[at_++];
      continue;
    }
    bool closed = false;
    size_t after = SkipTag(page, at_ + (end_tag ? 2 : 1), tag_name_, closed);
    if (!closed && !finished_) return;
    at_ = after;
    if (!IsInline(tag_name_)) visible_ += ' ';
    if (!end_tag && (IsHidden(tag_name_) || tag_name_ == "head")) hidden_ = tag_name_;
  }
}

// Character references decoded, up to one that may still be running.
void SearchTextReader::Decode() {
  const std::string_view rest = visible_;
  const size_t length = finished_ ? rest.size() : text::DecidedLength(rest);
  Collapse(text::DecodeCharacterReferences(rest.substr(0, length)));
  visible_.erase(0, length);
}

// Runs of white space one blank, none at either end: a blank is written
// only once a byte after it comes.
void SearchTextReader::Collapse(std::string_view decoded) {
  for (size_t i = 0; i < decoded.size();) {
    if (text::IsMarkupSpace(decoded[i])) {
      readable_space_ = !readable_.empty();
      ++i;
      continue;
    }
    if (readable_space_) readable_ += ' ';
    readable_space_ = false;
    size_t end = i + 1;
    while (end < decoded.size() && !text::IsMarkupSpace(decoded[end])) ++end;
    readable_.append(decoded.substr(i, end - i));
    i = end;
  }
}

void SearchTextReader::Fold() {
  const std::string_view rest = std::string_view(readable_).substr(folded_from_);
  const size_t length = finished_ ? rest.size() : SettledLength(rest);
  FoldInto(rest.substr(0, length), folded_, folded_space_);
  folded_from_ += length;
}

}  // namespace onebook::search
