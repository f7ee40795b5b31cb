// contents.txt, the readable form of a contents tree in a book's source:
//
//   # comment
//   Welcome = INDEX.HTM
//   Making a book
//       The source folder = source.htm
//
// One node per line, `Caption = PAGE` (split at the last "=", both sides
// trimmed) or just `Caption` for a node that opens no page. A line indented
// deeper than the one before is its child; a line goes back out by using
// exactly the indentation of an open outer level. Tabs advance to the next
// multiple of 8 columns. Blank lines and lines starting with "#" (after the
// indentation) are skipped. Captions and page names are kept as bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "contents/contents_tree.h"

namespace onebook::contents {

// A contents.txt the builder cannot use. The message names the line:
// "contents.txt line 7: indentation matches no outer level".
class ContentsTextError : public std::runtime_error {
 public:
  ContentsTextError(size_t line, const std::string& problem);
  size_t line() const { return line_; }

 private:
  size_t line_;
};

// Answers whether the book holds a page, given its name without the "#..."
// fragment, as written in contents.txt (the caller compares as it likes).
using PageExists = std::function<bool(std::string_view page_without_fragment)>;

// The tree described by `text`. Each node gets Level = depth, the picture
// indexes the writer uses, and a TocNodeData holding its page name (length
// 0 when it has none). A page name longer than 255 bytes, or one for which
// `page_exists` says false, throws ContentsTextError; an empty `page_exists`
// skips that check. A leading UTF-8 byte-order mark is ignored.
ContentsTree ParseContentsText(std::string_view text, const PageExists& page_exists);

}  // namespace onebook::contents
