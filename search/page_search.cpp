#include "search/page_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "archive/entry_format.h"
#include "search/page_text.h"
#include "search/query_finder.h"
#include "text/character_references.h"
#include "text/ascii.h"

namespace onebook::search {
namespace {

// Positions counted from 1, 0 for absent, as the caption rule is stated.
int64_t PositionFromOne(const QueryFinder& finder, std::string_view text) {
  size_t at = finder.Find(text);
  return at == QueryFinder::npos ? 0 : static_cast<int64_t>(at) + 1;
}

// The filter's bit for the three bytes at `run`, lowered.
size_t RunBit(const char* run, size_t bits) {
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text::AsciiLower(run[i]))); };
  uint32_t value = byte(0) | byte(1) << 8 | byte(2) << 16;
  return (value * 2654435761u) >> 8 & (bits - 1);
}

// About one bit per 16 bytes of text, a power of two from 1024 to 65536:
// dense enough to rule out most pages, small beside the text.
size_t FilterBits(size_t text_size) {
  size_t bits = 1024;
  while (bits < 65536 && bits < text_size / 2) bits *= 2;
  return bits;
}

bool Contains(std::string_view lowered, std::string_view query) {
  return memmem(lowered.data(), lowered.size(), query.data(), query.size()) != nullptr;
}

// The folded title of a page captioned `caption`; empty when the page has
// no title and is listed under its name.
std::string FoldedTitle(std::string_view caption, std::string_view name,
                        const settings::BookTextEncoding& encoding) {
  if (caption == name) return {};
  return FoldedText(ShownCaption(PageMatch{std::string(name), std::string(caption), false, {}}, encoding));
}

// The runs of `folded` into a filter of `bits` bits.
void AddRuns(std::string_view folded, std::vector<uint64_t>& filter, size_t bits) {
  for (size_t i = 0; i + 3 <= folded.size(); ++i) {
    size_t bit = RunBit(folded.data() + i, bits);
    filter[bit / 64] |= uint64_t{1} << (bit % 64);
  }
}

}  // namespace

void PageSearchCache::Learn(std::string_view name, Page page) {
  const size_t size = page.readable.size() + page.folded.size();
  if (text_bytes_ + size <= text_budget_) {
    // Searching kept text again is fast enough without a filter.
    text_bytes_ += size;
    page.text_kept = true;
  } else {
    size_t bits = FilterBits(page.folded.size());
    page.filter.assign(bits / 64, 0);
    AddRuns(page.folded, page.filter, bits);
    filter_bytes_ += bits / 8;
    page.readable = std::string();
    page.folded = std::string();
  }
  pages_.insert_or_assign(std::string(name), std::move(page));
}

bool PageSearchCache::MayContain(const Page& page, std::string_view query) {
  if (page.text_kept || Contains(page.title, query)) return true;
  size_t bits = page.filter.size() * 64;
  for (size_t i = 0; i + 3 <= query.size(); ++i) {
    size_t bit = RunBit(query.data() + i, bits);
    if ((page.filter[bit / 64] >> (bit % 64) & 1) == 0) return false;
  }
  return true;
}

std::string NormalizeQuery(std::string_view typed) {
  return std::string(text::TrimControlAndBlank(text::LowerCaseAscii(typed)));
}

size_t RankedPosition(size_t title_hits, size_t listed, bool title_hit) { return title_hit ? title_hits : listed; }

void RankMatches(std::vector<PageMatch>& matches) {
  std::stable_partition(matches.begin(), matches.end(), [](const PageMatch& match) { return match.title_hit; });
}

bool IsSearchablePage(std::string_view name) {
  return archive::IsWebPageName(name) || archive::EntryExtension(name) == kPlainTextExtension;
}

std::string PageCaption(std::string_view page, std::string_view name) {
  static const QueryFinder kOpen("<title>");
  static const QueryFinder kClose("</title>");
  int64_t close = PositionFromOne(kClose, page);
  if (close == 0) return std::string(name);
  int64_t open = PositionFromOne(kOpen, page);
  // Without "<title>" (open == 0) this takes the text from the 7th byte up
  // to the byte before "</title>"; with "</title>" first it is empty.
  int64_t length = close - open - 7;
  if (length <= 0) return {};
  auto first = static_cast<size_t>(open + 6);
  return std::string(text::TrimControlAndBlank(page.substr(first, static_cast<size_t>(length))));
}

std::string ShownCaption(const PageMatch& match, const settings::BookTextEncoding& encoding) {
  std::string caption = encoding.ToDisplay(match.caption);
  return match.caption == match.name ? caption : text::DecodeCharacterReferences(caption);
}

std::optional<std::string> IndexedText(std::string_view page, std::string_view name) {
  if (!settings::IsValidUtf8(page)) return std::nullopt;
  // A UTF-8 page reads the same in every code page.
  return FoldedTitle(PageCaption(page, name), name, settings::BookTextEncoding()) + " " + SearchText(page, name);
}

// One search of the book: the pages read one at a time, in archive order.
class PageSearch {
 public:
  PageSearch(const archive::BookImage& book, PageSearchCache* cache) : book_(book), cache_(cache) {}

  void Run(std::string_view query, const std::function<void(const PageMatch&)>& found,
           const std::function<void()>& before_entry, SearchMode mode) {
    if (mode == SearchMode::kRaw) return RunRaw(query, found, before_entry);
    const std::string folded_query = SearchTextQuery(query);
    if (folded_query.empty()) return;
    ReadBook();
    const PageFilter filter = index_ != nullptr ? index_->Filter(folded_query) : PageFilter();
    book_.ForEachDistinctEntryName([&](std::string_view name) {
      if (before_entry) before_entry();
      if (!IsSearchablePage(name) || !filter.MayHold(name)) return;
      const PageSearchCache::Page* known = nullptr;
      if (cache_ != nullptr) {
        auto at = cache_->pages_.find(std::string(name));
        if (at != cache_->pages_.end()) {
          if (!PageSearchCache::MayContain(at->second, folded_query)) return;
          if (at->second.text_kept) known = &at->second;
        }
      }
      PageSearchCache::Page read;
      if (known == nullptr) {
        read = Read(name);
        known = &read;
      }
      Report(name, *known, folded_query, found);
      if (cache_ != nullptr && known == &read && !cache_->pages_.contains(std::string(name)))
        cache_->Learn(name, std::move(read));
    });
  }

 private:
  // The book's index and encoding, from the cache when it has them.
  void ReadBook() {
    if (cache_ != nullptr && cache_->book_read_) {
      if (cache_->index_) index_ = &*cache_->index_;
      encoding_ = &cache_->encoding_;
      return;
    }
    std::optional<SearchIndex> index = SearchIndex::Load(book_);
    settings::BookTextEncoding encoding = settings::BookTextEncoding::ForBook(book_.FindEntry(archive::kSettingsEntry));
    if (cache_ != nullptr) {
      cache_->index_ = std::move(index);
      cache_->encoding_ = std::move(encoding);
      cache_->book_read_ = true;
      return ReadBook();
    }
    own_index_ = std::move(index);
    own_encoding_ = std::move(encoding);
    if (own_index_) index_ = &*own_index_;
    encoding_ = &own_encoding_;
  }

  // The page `name` as a text search reads it.
  PageSearchCache::Page Read(std::string_view name) {
    std::string_view stored = book_.FindEntry(name, buffer_);
    PageSearchCache::Page page;
    page.caption = PageCaption(stored, name);
    page.title = FoldedTitle(page.caption, name, *encoding_);
    if (settings::IsValidUtf8(stored)) {
      page.readable = ReadableText(stored, name);
    } else {
      page.readable = ReadableText(encoding_->ToDisplay(stored), name);
    }
    page.folded = FoldedText(page.readable);
    return page;
  }

  static void Report(std::string_view name, const PageSearchCache::Page& page, std::string_view query,
                     const std::function<void(const PageMatch&)>& found) {
    const bool title_hit = Contains(page.title, query);
    const size_t text_hit = page.folded.find(query);
    if (!title_hit && text_hit == std::string::npos) return;
    PageMatch match{std::string(name), page.caption, title_hit, {}};
    match.snippet = TextAroundHit(page.readable, text_hit == std::string::npos
                                                     ? std::nullopt
                                                     : HitInReadable(page.readable, text_hit, query.size()));
    found(match);
  }

  // The byte search: every page's bytes, A-Z lowered, in archive order.
  void RunRaw(std::string_view query, const std::function<void(const PageMatch&)>& found,
              const std::function<void()>& before_entry) {
    if (query.empty()) return;
    const QueryFinder finder(query);
    book_.ForEachDistinctEntryName([&](std::string_view name) {
      if (before_entry) before_entry();
      if (!IsSearchablePage(name)) return;
      std::string_view page = book_.FindEntry(name, buffer_);
      if (finder.In(page)) found(PageMatch{std::string(name), PageCaption(page, name), false, {}});
    });
  }

  const archive::BookImage& book_;
  PageSearchCache* cache_;
  const SearchIndex* index_ = nullptr;
  const settings::BookTextEncoding* encoding_ = nullptr;
  std::optional<SearchIndex> own_index_;
  settings::BookTextEncoding own_encoding_;
  std::string buffer_;  // the page being read; its storage serves every page
};

void SearchAllPages(const archive::BookImage& book, std::string_view query,
                    const std::function<void(const PageMatch&)>& found,
                    const std::function<void()>& before_entry, PageSearchCache* cache, SearchMode mode) {
  PageSearch(book, cache).Run(query, found, before_entry, mode);
}

}  // namespace onebook::search
