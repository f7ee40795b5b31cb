// The keywords a reader looks topics up by: an HTML Help project's index,
// which onebook build keeps in the internal entry "XKEY.MRVC", or, in a
// book without one, the pages' titles. Typing narrows the list to the
// keywords that begin with what was typed, letter case folded.
//
// The entry's format (UTF-8 text, one keyword a line, fields parted by a
// TAB, lines by a line feed):
//   "onebook keywords 1"                       the first line
//   depth TAB keyword { TAB title TAB page }   one line per keyword
// `depth` counts the keywords it stands under (0 for a top-level one; the
// keyword of the last line of depth - 1 holds it). Each topic is the page
// it opens (an address relative to the book's root, "#part" allowed) with a
// title for choosing among several (may be empty); a keyword without a
// topic only heads those under it. TABs and line breaks inside a value are
// written as blanks. A line that does not read so is passed over; an entry
// without the first line is no keyword list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/book_image.h"
#include "settings/text_encoding.h"

namespace onebook::search {

struct KeywordTopic {
  std::string title;
  std::string page;
};

struct Keyword {
  size_t depth = 0;
  std::string text;    // as written, UTF-8
  std::string parent;  // the text of the keyword it stands under; empty at depth 0
  std::vector<KeywordTopic> topics;
};

// The entry's bytes for `keywords`; one deeper than the keyword before it
// allows is lifted to the deepest it may stand at.
std::string EncodeKeywords(const std::vector<Keyword>& keywords);

class KeywordList {
 public:
  KeywordList() = default;
  explicit KeywordList(std::vector<Keyword> keywords);

  // The keywords in `entry`; nothing when it is not a keyword list.
  static std::optional<KeywordList> Parse(std::string_view entry);

  // The keywords of `book`: its keyword entry, else one keyword per page
  // (web and plain-text pages, in archive order) with the title the search
  // lists it under. Throws archive::EZDecompressionError for an entry that
  // cannot be inflated.
  static KeywordList ForBook(const archive::BookImage& book, const settings::BookTextEncoding& encoding);

  const std::vector<Keyword>& keywords() const { return keywords_; }

  // The keywords whose text, letter case folded (FoldedText), begins with
  // `typed` folded the same way, by their folded text, then in list order;
  // all of them for an empty prefix. A binary search over the folded texts,
  // sorted once.
  std::vector<size_t> Narrow(std::string_view typed) const;

 private:
  std::vector<Keyword> keywords_;
  std::vector<std::pair<std::string, uint32_t>> folded_;  // sorted: folded text, keyword number
};

}  // namespace onebook::search
