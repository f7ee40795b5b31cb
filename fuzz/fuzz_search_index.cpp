// The search index reader on arbitrary bytes, and the index on arbitrary
// pages. Read as an index, the input must be refused or give answers of the
// right shape, and a book carrying it must never report a page that does
// not hold the query. Read as pages, the index built from them must let
// through every page that holds a query, in groups of one page or more,
// and in groups of one exactly the pages that have the words it asks for.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/book_image.h"
#include "archive/book_writer.h"
#include "archive/entry_format.h"
#include "archive/zlib_codec.h"
#include "fuzz/fuzz_support.h"
#include "search/page_search.h"
#include "search/query_finder.h"
#include "search/search_index.h"
#include "text/ascii.h"

namespace onebook::fuzzing {
namespace {

// The pages of the book that carries the input as its index.
const std::vector<std::pair<std::string, std::string>> kPages = {
    {"A.HTM", "<title>Alpha</title>alpha beta, gamma"},
    {"B.HTM", "Beta-Gamma delta \xc9t\xe9"},
    {"C.TXT", "alphabet soup; gamma &amp; more"},
};

// The pages as a book without an index, made once: its bytes, to which an
// input is added as the index, and the book they make.
struct PlainBook {
  std::string bytes;
  archive::BookImage book;
};
const PlainBook& Plain() {
  static const PlainBook plain = [] {
    std::string bytes = StandInViewer();
    for (const auto& [name, text] : kPages) bytes += RawEntry(name, archive::StoredPayload(text, name));
    return PlainBook{bytes, archive::BookImage::FromBytes(bytes)};
  }();
  return plain;
}

// Queries worth asking: fixed ones of every kind, and pieces of the input.
std::vector<std::string> Queries(std::string_view input) {
  std::vector<std::string> queries = {"alpha", "beta gamma", "a, g", "-gamma", "&", "\xe9", "zeta", "t soup"};
  for (size_t at = 0; at + 1 < input.size() && queries.size() < 24; at += 1 + input.size() / 16) {
    std::string query = search::NormalizeQuery(input.substr(at, 1 + static_cast<unsigned char>(input[at]) % 12));
    if (!query.empty()) queries.push_back(query);
  }
  return queries;
}

std::vector<std::string> SearchNames(const archive::BookImage& book, std::string_view query) {
  std::vector<std::string> names;
  search::SearchAllPages(book, query, [&](const search::PageMatch& match) { names.push_back(match.name); });
  return names;
}

// The input read as an index.
void CheckReader(std::string_view input, const std::vector<std::string>& queries) {
  std::optional<search::SearchIndex> index = search::SearchIndex::Parse(std::string(input));
  if (index) {
    FUZZ_CHECK(index->group_size() >= 1);
    for (const std::string& query : queries) {
      std::optional<std::vector<bool>> pages = index->PagesThatMayHold(query);
      FUZZ_CHECK(!pages || pages->size() == index->pages().size());
    }
  }

  // In a book: whatever the index says, a result is a page that holds the
  // query, in the order reading every page finds them.
  const PlainBook& plain = Plain();
  auto indexed_book = archive::BookImage::FromBytes(
      plain.bytes +
      RawEntry(archive::kSearchIndexEntry, archive::StoredPayload(input, archive::kSearchIndexEntry, false)));
  for (const std::string& query : queries) {
    std::vector<std::string> all = SearchNames(plain.book, query);
    std::vector<std::string> found = SearchNames(indexed_book, query);
    size_t next = 0;
    for (const std::string& name : found) {
      while (next < all.size() && all[next] != name) ++next;
      FUZZ_CHECK(next < all.size());
      ++next;
    }
  }
}

// Whether a page whose text is `text` has a word, for every run the index
// narrows a query by, that equals, begins with, ends with or holds the run
// as the run's place in the query asks: exactly the pages an index of
// groups of one lets through, worked out from the text alone.
bool HasWordsFor(std::string_view text, std::string_view query) {
  struct Run {
    std::string text;
    bool word_starts;
    bool word_ends;
  };
  std::vector<Run> runs;
  for (size_t i = 0; i < query.size();) {
    size_t end = i;
    while (end < query.size() && search::IsWordByte(query[end])) ++end;
    if (end > i) runs.push_back({std::string(query.substr(i, end - i)), i > 0, end < query.size()});
    i = end == i ? i + 1 : end;
  }
  if (runs.size() > search::kMaxNarrowingRuns) {
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.text.size() > b.text.size(); });
    runs.resize(search::kMaxNarrowingRuns);
  }
  std::vector<std::string> words;
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    while (end < text.size() && search::IsWordByte(text[end])) ++end;
    if (end > i) words.push_back(text::LowerCaseAscii(text.substr(i, end - i)));
    i = end == i ? i + 1 : end;
  }
  for (const Run& run : runs) {
    bool found = false;
    for (const std::string& word : words) {
      size_t at = word.find(run.text);
      if (run.word_starts && run.word_ends) found = word == run.text;
      else if (run.word_starts) found = word.starts_with(run.text);
      else if (run.word_ends) found = word.ends_with(run.text);
      else found = at != std::string::npos;
      if (found) break;
    }
    if (!found) return false;
  }
  return true;
}

// The input read as pages, split at each 0xFF byte: the index built from
// them never rules out a page that holds a query, in groups of one page or
// three; in groups of one it lets through exactly the pages that have the
// words the query asks for.
void CheckBuilder(std::string_view input, const std::vector<std::string>& queries) {
  std::vector<std::string_view> texts;
  for (size_t start = 0; texts.size() < 40;) {
    size_t end = input.find('\xff', start);
    texts.push_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  search::SearchIndexBuilder builder;
  for (size_t i = 0; i < texts.size(); ++i)
    builder.AddPage("P" + std::to_string(i) + ".HTM", texts[i], texts[i]);
  for (uint64_t group_size : {1, 3}) {
    std::optional<search::SearchIndex> index = search::SearchIndex::Parse(builder.Encode(group_size));
    FUZZ_CHECK(index.has_value() && index->pages().size() == texts.size());
    for (const std::string& query : queries) {
      std::optional<std::vector<bool>> pages = index->PagesThatMayHold(query);
      if (!pages) continue;
      // The words are those of the text a search reads: a page whose text
      // holds the query is never ruled out.
      search::QueryFinder finder(query);
      for (size_t i = 0; i < texts.size(); ++i) {
        std::optional<std::string> indexed = search::IndexedText(texts[i], "P" + std::to_string(i) + ".HTM");
        if (!indexed) continue;
        if (finder.In(*indexed)) FUZZ_CHECK((*pages)[i]);
        if (group_size == 1 && index->pages()[i].words_listed) FUZZ_CHECK((*pages)[i] == HasWordsFor(*indexed, query));
      }
    }
  }
}

}  // namespace
}  // namespace onebook::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace onebook::fuzzing;
  std::string_view input = AsText(data, size);
  std::vector<std::string> queries = Queries(input);
  CheckReader(input, queries);
  CheckBuilder(input, queries);
  return 0;
}
