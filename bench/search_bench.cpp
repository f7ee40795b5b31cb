// The search of all pages: against the plain algorithm on a 1,000-page book
// (on the 10,000-page book it would take many minutes per pass), and against
// the least any search must do on the 10,000-page, 200 MB-text book:
// inflate every page once.
#include <benchmark/benchmark.h>

#include "bench/book_fixtures.h"
#include "bench/reference_algorithms.h"

namespace onebook::bench {
namespace {

// Typed as a reader might, in mixed case with blanks around it; the pages
// hold it in upper and lower case.
constexpr std::string_view kTypedQuery = "  QuixOtry ";
constexpr std::string_view kPlantedWord = "quixotry";

std::vector<search::PageMatch> SearchProject(const TextBook& book) {
  std::vector<search::PageMatch> matches;
  search::SearchAllPages(book.image, search::NormalizeQuery(kTypedQuery),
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
  for (auto _ : state) matches = SearchProject(book);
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
  Require(SameMatches(matches, SearchProject(book)),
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

// The floor under any search of all pages: every page inflated once, its
// place in the image already known, nothing else done.
void InflateEveryPage(benchmark::State& state) {
  const TextBook& book = GetLargeTextBook();
  std::string_view bytes = book.image.bytes();
  uint64_t inflated = 0;
  for (auto _ : state) {
    inflated = 0;
    for (const archive::PayloadLocation& page : book.page_payloads) {
      std::string text = archive::InflateBuffer(bytes.substr(page.begin, page.end - page.begin));
      inflated += text.size();
      benchmark::DoNotOptimize(text.data());
    }
  }
  Require(inflated == book.book.page_text_bytes, "inflating every page gives the wrong amount of text");
  DescribeBook(state, book);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(inflated));
}

// The ratio of these two is a target; the report takes the best of three
// repetitions of each, so that other work on the machine does not decide it.
BENCHMARK(SearchLarge)->Name("search/all_pages/onebook/large")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(InflateEveryPage)->Name("search/inflate_only/large")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(SearchLargeFillingCache)->Name("search/all_pages_filling_cache/onebook/large")->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(SearchLargeRepeated)->Name("search/repeated/onebook/large")->Unit(benchmark::kMillisecond);
BENCHMARK(SearchSmall)->Name("search/all_pages/onebook/small")->Unit(benchmark::kMillisecond);
BENCHMARK(SearchSmallReference)->Name("search/all_pages/reference/small")->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace onebook::bench
