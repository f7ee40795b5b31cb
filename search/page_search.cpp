#include "search/page_search.h"

#include <cstdint>
#include <cstring>

#include "archive/entry_format.h"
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

}  // namespace

void PageSearchCache::Learn(std::string_view name, std::string_view page) {
  Page learned;
  learned.caption = PageCaption(page, name);
  if (text_bytes_ + page.size() <= text_budget_) {
    // Searching kept text again is fast enough without a filter.
    text_bytes_ += page.size();
    learned.lowered = text::LowerCaseAscii(page);
    learned.text_kept = true;
  } else {
    size_t bits = FilterBits(page.size());
    learned.filter.assign(bits / 64, 0);
    for (size_t i = 0; i + 3 <= page.size(); ++i) {
      size_t bit = RunBit(page.data() + i, bits);
      learned.filter[bit / 64] |= uint64_t{1} << (bit % 64);
    }
    filter_bytes_ += bits / 8;
  }
  pages_.insert_or_assign(std::string(name), std::move(learned));
}

bool PageSearchCache::MayContain(const Page& page, std::string_view query) {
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

void SearchAllPages(const archive::BookImage& book, std::string_view query,
                    const std::function<void(const PageMatch&)>& found,
                    const std::function<void()>& before_entry, PageSearchCache* cache) {
  if (query.empty()) return;
  std::optional<SearchIndex> loaded;
  const SearchIndex* index = nullptr;
  if (cache != nullptr) {
    if (!cache->index_loaded_) cache->index_ = SearchIndex::Load(book);
    cache->index_loaded_ = true;
    if (cache->index_) index = &*cache->index_;
  } else {
    loaded = SearchIndex::Load(book);
    if (loaded) index = &*loaded;
  }
  const PageFilter filter = index != nullptr ? index->Filter(query) : PageFilter();
  const QueryFinder finder(query);
  std::string buffer;  // the page being searched; its storage serves every page
  book.ForEachDistinctEntryName([&](std::string_view name) {
    if (before_entry) before_entry();
    if (!IsSearchablePage(name) || !filter.MayHold(name)) return;
    bool learnt = false;  // the cache knows the page already
    if (cache != nullptr) {
      auto known = cache->pages_.find(std::string(name));
      if (known != cache->pages_.end()) {
        const PageSearchCache::Page& page = known->second;
        if (page.text_kept) {
          if (Contains(page.lowered, query)) found(PageMatch{std::string(name), page.caption});
          return;
        }
        if (!PageSearchCache::MayContain(page, query)) return;
        learnt = true;
      }
    }
    std::string_view page = book.FindEntry(name, buffer);
    if (cache != nullptr && !learnt) cache->Learn(name, page);
    if (finder.In(page)) found(PageMatch{std::string(name), PageCaption(page, name)});
  });
}

}  // namespace onebook::search
