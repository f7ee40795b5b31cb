// The search of every page of a book for a phrase: which entries match, and
// under which caption each is listed. No window here; the search panel runs
// it and shows what it reports.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/book_image.h"
#include "search/search_index.h"
#include "settings/text_encoding.h"

namespace onebook::search {

struct PageMatch {
  std::string name;     // the entry's name, as the entry scan reports it
  std::string caption;  // the page's title as stored, trimmed; or the name
};

// The query as searched: letters A-Z lowered (no other byte changes), then
// leading and trailing bytes of 0x20 or less removed. Empty means: do not
// search at all.
std::string NormalizeQuery(std::string_view typed);

// A plain-text page's extension, as stored.
inline constexpr std::string_view kPlainTextExtension = ".TXT";

// Only these are searched: web pages (archive::IsWebPageName) and plain-text
// pages.
bool IsSearchablePage(std::string_view name);

// The caption a matching page is listed under: the bytes between the first
// "<title>" and the first "</title>" (found without regard to A-Z case),
// trimmed; the entry name when there is no "</title>".
std::string PageCaption(std::string_view page, std::string_view name);

// How a result is listed, in the panel and by `onebook search`: its
// caption as the reader sees it, in UTF-8, character references decoded. A
// page without a title is listed under its entry name, which is no HTML and
// is shown as it is.
std::string ShownCaption(const PageMatch& match, const settings::BookTextEncoding& encoding);

// What one search learns about the book's pages, kept for the next: the
// book's search index, loaded once; each page's caption, and its lower-cased text while the texts kept stay within
// the cache's budget; past the budget, a filter of the three-byte runs in
// the text instead. A kept text is searched without inflating; a page whose
// filter lacks a run of the query cannot match and is not inflated again.
// The results are the same as without the cache.
class PageSearchCache {
 public:
  // Default budget for kept texts; captions and the filters of pages past
  // the budget (about 1/16 of their text) come on top.
  static constexpr size_t kDefaultTextBudget = size_t{256} << 20;

  explicit PageSearchCache(size_t text_budget = kDefaultTextBudget) : text_budget_(text_budget) {}

  // Bytes of text kept, and the bound they stay within.
  size_t text_bytes() const { return text_bytes_; }
  size_t text_budget() const { return text_budget_; }
  // Bytes of the filters kept.
  size_t filter_bytes() const { return filter_bytes_; }

 private:
  friend void SearchAllPages(const archive::BookImage&, std::string_view,
                             const std::function<void(const PageMatch&)>&,
                             const std::function<void()>&, PageSearchCache*);
  struct Page {
    std::string caption;
    std::vector<uint64_t> filter;  // bit set of hashed three-byte runs
    std::string lowered;           // empty unless kept
    bool text_kept = false;
  };
  void Learn(std::string_view name, std::string_view page);
  static bool MayContain(const Page& page, std::string_view query);

  std::unordered_map<std::string, Page> pages_;
  bool index_loaded_ = false;
  std::optional<SearchIndex> index_;
  size_t text_budget_;
  size_t text_bytes_ = 0;
  size_t filter_bytes_ = 0;
};

// Searches the pages of `book` in archive order for `query`, which must
// already be normalised and not empty, and reports each match as it is
// found. When the book holds a search index (search_index.h), the pages it
// rules out are passed over unread; the matches are the same. An entry that cannot be inflated ends the search by throwing
// archive::EZDecompressionError; the matches reported before it stand.
// `before_entry`, when given, runs before each entry is examined (the
// window uses it to keep handling events during a long search).
// With a cache, what the search learns is kept for the next one on the
// same book.
void SearchAllPages(const archive::BookImage& book, std::string_view query,
                    const std::function<void(const PageMatch&)>& found,
                    const std::function<void()>& before_entry = {},
                    PageSearchCache* cache = nullptr);

}  // namespace onebook::search
