// The search of every page of a book for a phrase: which entries match, and
// under which caption each is listed. No window here; the search panel runs
// it and shows what it reports.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "archive/book_image.h"

namespace onebook::search {

struct PageMatch {
  std::string name;     // the entry's name, as the entry scan reports it
  std::string caption;  // the page's title as stored, trimmed; or the name
};

// The query as searched: letters A-Z lowered (no other byte changes), then
// leading and trailing bytes of 0x20 or less removed. Empty means: do not
// search at all.
std::string NormalizeQuery(std::string_view typed);

// Only these are searched: the name's extension, exactly, in capitals.
bool IsSearchablePage(std::string_view name);

// The caption a matching page is listed under: the bytes between the first
// "<title>" and the first "</title>" (found without regard to A-Z case),
// trimmed; the entry name when there is no "</title>".
std::string PageCaption(std::string_view page, std::string_view name);

// Searches the pages of `book` in archive order for `query`, which must
// already be normalised and not empty, and reports each match as it is
// found. An entry that cannot be inflated ends the search by throwing
// archive::EZDecompressionError; the matches reported before it stand.
// `before_entry`, when given, runs before each entry is examined (the
// window uses it to keep handling events during a long search).
void SearchAllPages(const archive::BookImage& book, std::string_view query,
                    const std::function<void(const PageMatch&)>& found,
                    const std::function<void()>& before_entry = {});

}  // namespace onebook::search
