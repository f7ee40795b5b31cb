// The search of all pages: against the plain algorithm on a 1,000-page book
// (on the 10,000-page book it would take many minutes per pass), and, on the
// 10,000-page, 200 MB-text book that onebook build made (search index and
// all), against one pass of zlib inflating every page and doing nothing
// else: a rare word from a cold process, a word on every page, a query the
// index cannot narrow; and what building the book with and without the
// index costs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "archive/zlib_codec.h"
#include "bench/book_fixtures.h"
#include "bench/reference_algorithms.h"
#include "search/keyword_list.h"
#include "search/search_index.h"

namespace onebook::bench {
namespace {

// Typed as a reader might, in mixed case with blanks around it; the pages
// hold it in upper and lower case.
constexpr std::string_view kTypedQuery = "  QuixOtry ";
constexpr std::string_view kPlantedWord = "quixotry";

// The pages that hold `typed`, searched for as the search panel does: the
// query normalized, the book already open, no cache (the index is loaded by
// every search).
std::vector<search::PageMatch> SearchProject(const archive::BookImage& image, std::string_view typed) {
  std::vector<search::PageMatch> matches;
  search::SearchAllPages(image, search::NormalizeQuery(typed),
                         [&](const search::PageMatch& match) { matches.push_back(match); });
  return matches;
}

bool SameMatches(const std::vector<search::PageMatch>& a, const std::vector<search::PageMatch>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].caption != b[i].caption) return false;
  return true;
}

// The pages the word was planted on, and no others.
void RequirePlantedAnswer(const TextBook& book, const std::vector<search::PageMatch>& matches) {
  const std::vector<std::string>& pages = book.book.Planted(kPlantedWord).pages;
  bool same = matches.size() == pages.size() && !pages.empty();
  for (size_t i = 0; same && i < pages.size(); ++i) same = matches[i].name == pages[i];
  Require(same, "the search does not find exactly the pages the word was planted on");
}

void TimeProjectSearch(benchmark::State& state, const TextBook& book) {
  std::vector<search::PageMatch> matches;
  for (auto _ : state) matches = SearchProject(book.image, kTypedQuery);
  RequirePlantedAnswer(book, matches);
  DescribeBook(state, book);
  state.counters["matches"] = static_cast<double>(matches.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(book.book.page_text_bytes));
}

void SearchLarge(benchmark::State& state) { TimeProjectSearch(state, GetLargeTextBook()); }
void SearchSmall(benchmark::State& state) { TimeProjectSearch(state, GetSmallTextBook()); }

void SearchSmallReference(benchmark::State& state) {
  const TextBook& book = GetSmallTextBook();
  std::vector<search::PageMatch> matches;
  for (auto _ : state) matches = ReferenceSearchAllPages(book.image.bytes(), kTypedQuery);
  RequirePlantedAnswer(book, matches);
  Require(SameMatches(matches, SearchProject(book.image, kTypedQuery)),
          "the reference search and SearchAllPages list different results");
  DescribeBook(state, book);
  state.counters["matches"] = static_cast<double>(matches.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(book.book.page_text_bytes));
}

// The same query again, with what the first search learnt kept in a cache.
void SearchLargeRepeated(benchmark::State& state) {
  const TextBook& book = GetLargeTextBook();
  search::PageSearchCache cache;
  std::string query = search::NormalizeQuery(kTypedQuery);
  auto search_once = [&] {
    std::vector<search::PageMatch> matches;
    search::SearchAllPages(book.image, query, [&](const search::PageMatch& match) { matches.push_back(match); },
                           {}, &cache);
    return matches;
  };
  std::vector<search::PageMatch> first = search_once();
  std::vector<search::PageMatch> matches;
  for (auto _ : state) matches = search_once();
  RequirePlantedAnswer(book, matches);
  Require(SameMatches(matches, first), "a repeated search lists other results than the first");
  DescribeBook(state, book);
  state.counters["cache_text_MB"] = static_cast<double>(cache.text_bytes()) / 1e6;
  state.counters["cache_budget_MB"] = static_cast<double>(cache.text_budget()) / 1e6;
  state.counters["cache_filter_MB"] = static_cast<double>(cache.filter_bytes()) / 1e6;
}

// A first search that fills a cache, as the viewer's search panel runs it.
void SearchLargeFillingCache(benchmark::State& state) {
  const TextBook& book = GetLargeTextBook();
  std::string query = search::NormalizeQuery(kTypedQuery);
  std::vector<search::PageMatch> matches;
  for (auto _ : state) {
    search::PageSearchCache cache;
    matches.clear();
    search::SearchAllPages(book.image, query, [&](const search::PageMatch& match) { matches.push_back(match); },
                           {}, &cache);
  }
  RequirePlantedAnswer(book, matches);
  DescribeBook(state, book);
}

// The yardstick: every page inflated once by zlib, its place in the image
// already known, nothing else done.
template <std::string (*Inflate)(std::string_view, size_t)>
void InflateEveryPage(benchmark::State& state) {
  const TextBook& book = GetLargeTextBook();
  std::string_view bytes = book.image.bytes();
  uint64_t inflated = 0;
  for (auto _ : state) {
    inflated = 0;
    for (const archive::PayloadLocation& page : book.page_payloads) {
      std::string text = Inflate(bytes.substr(page.begin, page.end - page.begin), archive::kDefaultInflateLimit);
      inflated += text.size();
      benchmark::DoNotOptimize(text.data());
    }
  }
  Require(inflated == book.book.page_text_bytes, "inflating every page gives the wrong amount of text");
  DescribeBook(state, book);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(inflated));
}

// A search as `onebook search` runs it in a process of its own: open the
// book file (map it, find its entries), then search, loading the index.
void SearchRareWordCold(benchmark::State& state) {
  const TextBook& book = GetLargeTextBook();
  std::vector<search::PageMatch> matches;
  for (auto _ : state) {
    archive::BookImage image = archive::BookImage::Open(book.path);
    matches = SearchProject(image, kTypedQuery);
  }
  RequirePlantedAnswer(book, matches);
  DescribeBook(state, book);
  state.counters["matches"] = static_cast<double>(matches.size());
}

// The same as a new process of the onebook program: its CPU time, loading
// the program included.
void SearchRareWordProcess(benchmark::State& state) {
  const TextBook& book = GetLargeTextBook();
  for (auto _ : state) {
    ProcessRun run = RunOnebook({"search", book.path, std::string(kTypedQuery)});
    Require(run.status == 0, "onebook search failed");
    state.SetIterationTime(run.cpu_seconds);
  }
  DescribeBook(state, book);
}

// "the" stands on every page: the index lets every page through.
void SearchWordOnEveryPage(benchmark::State& state) {
  const TextBook& book = GetLargeTextBook();
  std::vector<search::PageMatch> matches;
  for (auto _ : state) matches = SearchProject(book.image, "the");
  Require(matches.size() == book.book.pages.size(), "\"the\" is not found on every page");
  DescribeBook(state, book);
  state.counters["matches"] = static_cast<double>(matches.size());
}

// Punctuation only, on no page: the index cannot narrow it, so every page
// is inflated and searched to its end.
void SearchUnnarrowed(benchmark::State& state) {
  const TextBook& book = GetLargeTextBook();
  constexpr std::string_view kQuery = ">,<";
  std::optional<search::SearchIndex> index = search::SearchIndex::Load(book.image);
  Require(index && !index->PagesThatMayHold(kQuery), "the index narrows a query of punctuation");
  std::vector<search::PageMatch> matches;
  for (auto _ : state) matches = SearchProject(book.image, kQuery);
  Require(matches.empty(), "the punctuation query is found");
  DescribeBook(state, book);
}

// What onebook build costs on the generated source, with the index and
// without it: CPU time of the whole program, the fastest of two builds.
void TimeBuild(benchmark::State& state, bool with_index) {
  const TextBook& book = GetLargeTextBook();
  const std::string output = book.path + (with_index ? "-again" : "-without-index");
  std::vector<std::string> args = {"build", book.source, "-o", output, "--viewer", book.viewer};
  if (!with_index) args.push_back("--no-index");
  ProcessRun run;
  for (auto _ : state) {
    run = RunOnebook(args);
    Require(run.status == 0, "onebook build failed");
    state.SetIterationTime(run.cpu_seconds);
  }
  std::filesystem::remove(output);
  DescribeBook(state, book);
  state.counters["wall_s"] = run.wall_seconds;
  if (with_index) {
    state.counters["index_MB"] = static_cast<double>(book.index_entry_bytes) / 1e6;
    state.counters["index_share"] = static_cast<double>(book.index_entry_bytes) /
                                    static_cast<double>(book.image.bytes().size() - book.index_entry_bytes);
  }
}

void BuildWithIndex(benchmark::State& state) { TimeBuild(state, true); }
void BuildWithoutIndex(benchmark::State& state) { TimeBuild(state, false); }

// 100,000 keywords as an index of a large reference has them: words in
// both cases, Cyrillic among them, many sharing their first letters.
const search::KeywordList& HundredThousandKeywords() {
  static const search::KeywordList list = [] {
    static const char* const kStems[] = {"Vector", "vector", "valarray", "basic_string", "map", "Map", "\u041f\u0430\u043a\u0435\u0442",
                                         "\u043f\u0430\u043a\u0435\u0442", "asyncio", "TaskGroup", "zip", "Zeta"};
    std::vector<search::Keyword> keywords;
    uint32_t state = 12345;
    for (int i = 0; i < 100'000; ++i) {
      state = state * 1664525u + 1013904223u;
      std::string text = std::string(kStems[state % std::size(kStems)]) + "_" + std::to_string(state % 9973) + " " +
                         std::to_string(i);
      keywords.push_back({0, std::move(text), {}, {{"", "P" + std::to_string(i) + ".HTM"}}});
    }
    return search::KeywordList(std::move(keywords));
  }();
  return list;
}

// One keystroke in the index: the keywords that begin with what was typed.
void KeywordPrefix(benchmark::State& state) {
  const search::KeywordList& list = HundredThousandKeywords();
  size_t found = 0;
  for (auto _ : state) {
    found = list.Narrow("VECTOR_12").size() + list.Narrow("\u043f\u0430\u043a").size();
    benchmark::DoNotOptimize(found);
  }
  Require(found > 0, "no keyword begins with the prefixes");
  state.counters["keywords"] = static_cast<double>(list.keywords().size());
  state.counters["found"] = static_cast<double>(found);
}

// The ratios of these to the zlib pass are targets; the report takes the
// best of three repetitions of each, so that other work on the machine does
// not decide them.
BENCHMARK(InflateEveryPage<archive::InflateBufferWithZlib>)->Name("search/inflate_only/large")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(InflateEveryPage<archive::InflateBuffer>)->Name("search/inflate_only_libdeflate/large")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(SearchRareWordCold)->Name("search/rare_word_cold/onebook/large")->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(SearchRareWordProcess)->Name("search/rare_word_process/onebook/large")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
BENCHMARK(SearchWordOnEveryPage)->Name("search/every_page_word/onebook/large")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(SearchUnnarrowed)->Name("search/unnarrowed/onebook/large")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(SearchLarge)->Name("search/all_pages/onebook/large")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BuildWithIndex)->Name("build/with_index/large")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(2);
BENCHMARK(BuildWithoutIndex)->Name("build/without_index/large")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(2);
BENCHMARK(SearchLargeFillingCache)->Name("search/all_pages_filling_cache/onebook/large")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(SearchLargeRepeated)->Name("search/repeated/onebook/large")->Unit(benchmark::kMillisecond);
BENCHMARK(KeywordPrefix)->Name("keywords/prefix/100k")->Unit(benchmark::kMillisecond);
BENCHMARK(SearchSmall)->Name("search/all_pages/onebook/small")->Unit(benchmark::kMillisecond);
BENCHMARK(SearchSmallReference)->Name("search/all_pages/reference/small")->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace onebook::bench
