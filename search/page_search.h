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
#include "search/hit_context.h"
#include "search/search_index.h"
#include "settings/text_encoding.h"

namespace onebook::search {

// What a search reads of a page.
enum class SearchMode {
  // The text a reader sees (SearchText, page_text.h) and the page's title
  // as shown, letter case folded as Unicode's simple case folding does; a
  // page in the book's legacy code page read in UTF-8 first.
  kText,
  // The page's bytes as stored, markup included, letters A-Z lowered and no
  // other byte changed: what `onebook search --raw` keeps for scripts.
  kRaw,
};

struct PageMatch {
  std::string name;     // the entry's name, as the entry scan reports it
  std::string caption;  // the page's title as stored, trimmed; or the name
  // kText only: the title as the reader sees it holds the query. Such pages
  // are listed first (RankedPosition).
  bool title_hit = false;
  // kText only: the words around the first hit in the page's text, or its
  // first words when only the title holds the query.
  HitContext snippet;
};

// The order results are listed in: pages whose title holds the query
// first, then the others, each group in archive order. The search reports
// matches in archive order, as it finds them; a list shown while the search
// runs puts each one at the position this gives, `title_hits` being the
// number of title hits listed so far and `listed` the number of all.
// RankMatches orders a list collected whole the same way.
size_t RankedPosition(size_t title_hits, size_t listed, bool title_hit);
void RankMatches(std::vector<PageMatch>& matches);

// The query as a raw search takes it: letters A-Z lowered (no other byte
// changes), then leading and trailing bytes of 0x20 or less removed. Empty
// means: do not search at all. A text search folds it further
// (SearchTextQuery, page_text.h): a query made by either serves it.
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

// What one text search learns about the book's pages, kept for the next:
// the book's search index and text encoding, loaded once; each page's
// caption and folded title, and its text (as the reader sees it, and
// folded) while the texts kept stay within the cache's budget; past the
// budget, a filter of the three-byte runs in its folded text instead. A
// kept text is searched without inflating; a page whose filter lacks a run
// of the query cannot match and is not inflated again. The results are the
// same as without the cache. A raw search neither reads nor fills it.
class PageSearchCache {
 public:
  // Default budget for kept texts; captions and the filters of pages past
  // the budget (about 1/16 of their text) come on top.
  static constexpr size_t kDefaultTextBudget = size_t{256} << 20;

  explicit PageSearchCache(size_t text_budget = kDefaultTextBudget) : text_budget_(text_budget) {}

  // Bytes of text kept (both forms), and the bound they stay within.
  size_t text_bytes() const { return text_bytes_; }
  size_t text_budget() const { return text_budget_; }
  // Bytes of the filters kept.
  size_t filter_bytes() const { return filter_bytes_; }

 private:
  friend class PageSearch;
  struct Page {
    std::string caption;
    std::string title;             // folded; empty for a page without one
    std::vector<uint64_t> filter;  // bit set of hashed three-byte runs
    std::string readable;          // empty unless kept
    std::string folded;            // empty unless kept
    bool text_kept = false;
  };
  void Learn(std::string_view name, Page page);
  static bool MayContain(const Page& page, std::string_view query);

  std::unordered_map<std::string, Page> pages_;
  bool book_read_ = false;
  std::optional<SearchIndex> index_;
  settings::BookTextEncoding encoding_;
  size_t text_budget_;
  size_t text_bytes_ = 0;
  size_t filter_bytes_ = 0;
};

// Searches the pages of `book` in archive order for `query` (NormalizeQuery
// or SearchTextQuery form; nothing is searched when it is empty), and
// reports each match as it is found. A text search reports a page whose
// text or title holds the query; a raw one a page whose bytes hold it. When
// the book holds a search index of the text (search_index.h), a text search
// passes over the pages it rules out unread; the matches are the same. An
// entry that cannot be inflated ends the search by throwing
// archive::EZDecompressionError; the matches reported before it stand.
// `before_entry`, when given, runs before each entry is examined (the
// window uses it to keep handling events during a long search).
// With a cache, what a text search learns is kept for the next one on the
// same book.
void SearchAllPages(const archive::BookImage& book, std::string_view query,
                    const std::function<void(const PageMatch&)>& found,
                    const std::function<void()>& before_entry = {},
                    PageSearchCache* cache = nullptr, SearchMode mode = SearchMode::kText);

// Reads the searchable pages `cache` has not learnt yet, in archive order,
// into it, for as long as `go_on` (asked before each page) allows; returns
// whether every page is learnt. What it learns is what a search with the
// cache would: a search that follows reads no page again. Throws as
// SearchAllPages does for a damaged page.
bool LearnPages(const archive::BookImage& book, PageSearchCache& cache, const std::function<bool()>& go_on);

// The text a text search reads of a page, and the book's search index
// words: the title as shown and the page's text, both folded, one space
// apart; nothing for a page that is not UTF-8 (its text depends on the code
// page the reader's book is read in).
std::optional<std::string> IndexedText(std::string_view page, std::string_view name);

}  // namespace onebook::search
