#include "search/page_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "archive/entry_format.h"
#include "archive/entry_inflater.h"
#include "search/page_text.h"
#include "search/query_finder.h"
#include "search/search_text_reader.h"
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

// The start of a page inflated alone, and the pieces the rest is read in:
// the first hit of a common word is near the start of most pages.
constexpr size_t kFirstPiece = size_t{1} << 10;
constexpr size_t kLastStartPiece = size_t{4} << 10;
constexpr size_t kPiece = size_t{16} << 10;
// Pages read by their start before judging whether that pays.
constexpr size_t kStartsToJudge = 16;

bool IsCharacterStart(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// `text` up to a character its end cuts short: a lead byte with fewer
// continuation bytes after it than it announces.
size_t WholeCharacters(std::string_view text) {
  size_t lead = text.size();
  while (lead > 0 && text.size() - lead < 4 && !IsCharacterStart(text[lead - 1])) --lead;
  if (lead == 0) return text.size();
  const auto first = static_cast<unsigned char>(text[lead - 1]);
  const size_t needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return text.size() - (lead - 1) < needed ? lead - 1 : text.size();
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
        // A page the cache will learn is read whole.
        const bool learns = cache_ != nullptr && !cache_->pages_.contains(std::string(name));
        read = Read(name, learns ? std::string_view() : std::string_view(folded_query));
        known = &read;
      }
      Report(name, *known, folded_query, found);
      if (cache_ != nullptr && known == &read && !cache_->pages_.contains(std::string(name)))
        cache_->Learn(name, std::move(read));
    });
  }

  // Learns the pages the cache lacks while `go_on` allows; whether it
  // learnt them all.
  bool LearnPages(const std::function<bool()>& go_on) {
    ReadBook();
    bool stopped = false;
    book_.ForEachDistinctEntryName([&](std::string_view name) {
      if (stopped || !IsSearchablePage(name) || cache_->pages_.contains(std::string(name))) return;
      if (!go_on()) {
        stopped = true;
        return;
      }
      cache_->Learn(name, Read(name, std::string_view()));
    });
    return !stopped;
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

  // The page `name` as a text search reads it. With `stop_at` (a folded
  // query), reading stops once the page's caption is settled and its text
  // holds the query with enough words after it for the snippet: the match
  // and its snippet are those of the whole page. The first hit of a common
  // word mostly stands near the start, so the start is inflated alone; a
  // page read further is inflated whole, which is faster than piece by
  // piece. A page that is not UTF-8 up to its hit is read whole, in the
  // book's code page.
  PageSearchCache::Page Read(std::string_view name, std::string_view stop_at) {
    SearchTextReader reader(archive::IsWebPageName(name));
    bool complete = false;
    bool whole = stop_at.empty() || !StartPays() || !ReadStart(name, stop_at, reader, complete);
    if (whole && !complete) {
      const std::string_view stored = book_.FindEntry(name, buffer_);
      for (size_t at = reader.page().size(); at < stored.size();) {
        const size_t piece = std::min(kPiece, stored.size() - at);
        reader.Append(stored.substr(at, piece));
        at += piece;
        if (!stop_at.empty() && Settled(reader, stop_at)) {
          whole = false;
          break;
        }
      }
    }
    PageSearchCache::Page page;
    page.caption = PageCaption(reader.page(), name);
    page.title = FoldedTitle(page.caption, name, *encoding_);
    if (whole && !settings::IsValidUtf8(reader.page())) {
      const std::string shown = encoding_->ToDisplay(reader.page());
      SearchTextReader converted(archive::IsWebPageName(name));
      converted.Append(shown);
      converted.Finish();
      page.readable = converted.TakeReadable();
      page.folded = converted.TakeFolded();
      return page;
    }
    if (whole) reader.Finish();
    page.readable = reader.TakeReadable();
    page.folded = reader.TakeFolded();
    return page;
  }

  // Whether reading a page's start alone pays: it does while about half
  // the pages read so far were settled by their start; a query that stands
  // late on the pages or on none has every page inflated whole at once.
  bool StartPays() const { return starts_read_ < kStartsToJudge || 2 * starts_settled_ >= starts_read_; }

  // The start of the page into `reader`, inflated a piece at a time, the
  // pieces growing from the first to the last size; whether that settles
  // the page. `complete` when the page ends within it.
  bool ReadStart(std::string_view name, std::string_view stop_at, SearchTextReader& reader, bool& complete) {
    const archive::PayloadLocation location = book_.LocateEntry(name);
    if (!location.found || location.end <= location.begin) return false;
    archive::EntryInflater inflater(book_.bytes().substr(location.begin, location.end - location.begin));
    ++starts_read_;
    for (size_t piece = kFirstPiece; piece <= kLastStartPiece && !inflater.at_end(); piece *= 2) {
      chunk_.resize(piece);
      const size_t got = inflater.Read(chunk_.data(), piece);
      // A page past the inflate limit is left to FindEntry, to refuse.
      if (reader.page().size() + got > book_.inflate_limit()) return false;
      reader.Append(std::string_view(chunk_).substr(0, got));
      if (Settled(reader, stop_at)) {
        ++starts_settled_;
        return true;
      }
    }
    complete = inflater.at_end();
    return false;
  }

  // Whether the part of the page read so far gives the same result as the
  // whole page would: its caption's "<title>" and "</title>" are both in,
  // the folded text holds `query`, and more than a snippet's width of text
  // follows the hit. Only a page that is UTF-8 so far qualifies.
  static bool Settled(const SearchTextReader& reader, std::string_view query) {
    static const QueryFinder kOpen("<title>");
    static const QueryFinder kClose("</title>");
    const size_t at = reader.folded().find(query);
    if (at == std::string::npos) return false;
    const std::optional<TextHit> hit = HitInReadable(reader.readable(), at, query.size());
    if (!hit) return false;
    const std::string_view after = std::string_view(reader.readable()).substr(hit->end);
    if (static_cast<size_t>(std::count_if(after.begin(), after.end(), IsCharacterStart)) <= kSnippetWidth) return false;
    const std::string_view page = reader.page();
    const size_t close = kClose.Find(page);
    if (close == QueryFinder::npos || kOpen.Find(page.substr(0, close)) == QueryFinder::npos) return false;
    return settings::IsValidUtf8(page.substr(0, WholeCharacters(page)));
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
  std::string chunk_;   // the piece of a page being inflated
  size_t starts_read_ = 0;     // pages whose start was inflated alone
  size_t starts_settled_ = 0;  // of those, the ones it settled
};

void SearchAllPages(const archive::BookImage& book, std::string_view query,
                    const std::function<void(const PageMatch&)>& found,
                    const std::function<void()>& before_entry, PageSearchCache* cache, SearchMode mode) {
  PageSearch(book, cache).Run(query, found, before_entry, mode);
}

bool LearnPages(const archive::BookImage& book, PageSearchCache& cache, const std::function<bool()>& go_on) {
  return PageSearch(book, &cache).LearnPages(go_on);
}

}  // namespace onebook::search
