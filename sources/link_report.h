// The broken links of a book about to be written: every relative
// reference of its pages and style sheets that names no file of the book,
// and the contents tree's pages and the home page when they are missing.
//
// A reference matches a file whatever the letter case, under any of the
// names the viewer looks its address up under (protocol::EntryNamesToTry):
// without its fragment, as written, and then without its query and with
// every %XX decoded. Not checked: other schemes
// (http:, mailto:, javascript:, data: ...), "//host" addresses,
// fragment-only links, and the viewer's link commands.
#pragma once

#include <string>
#include <vector>

#include "sources/source_book.h"

namespace onebook::sources {

// The broken links, those the reader found first, then page by page in
// entry name order, each page's in the order they stand, then the contents
// tree's and the home page. One per page and missing file: the first
// reference of a page to a file stands for every other (to other places in
// it, in another letter case, with another query). Reads every page and
// style sheet, and the settings and contents entries, through their
// content functions.
std::vector<BrokenLink> FindBrokenLinks(const SourceBook& book);

// "PAGE: broken link to TARGET".
std::string DescribeBrokenLink(const BrokenLink& link);

// "N broken links to M files": the links, and the missing files they lead
// to ("1 broken link to 1 file" for one).
std::string SummarizeBrokenLinks(const std::vector<BrokenLink>& links);

}  // namespace onebook::sources
