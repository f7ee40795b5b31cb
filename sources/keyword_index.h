// The keyword index of an HTML Help project (.hhk) as a page of the book,
// so that a reader has it: the keywords in their nesting, each linked to
// its topics.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sources/sitemap.h"

namespace onebook::sources {

// The caption of the index page, in the contents and as its heading.
inline constexpr std::string_view kKeywordIndexCaption = "Index";
// A name for the page that none of `taken_names` has (compared in upper
// case): "keyword-index.htm", else "keyword-index-2.htm", and so on.
std::string KeywordIndexPageName(const std::set<std::string>& taken_names);

// The page's HTML, in UTF-8. The topics' pages are linked as the index file
// names them, "\" read as "/": the page stands in the book's root, where
// the project file does.
std::string KeywordIndexPage(const std::vector<SitemapItem>& items);

// The same keywords as the book's keyword entry (search/keyword_list.h),
// for the viewer's index of keywords; topics linked as on the page.
std::string KeywordEntry(const std::vector<SitemapItem>& items);

}  // namespace onebook::sources
