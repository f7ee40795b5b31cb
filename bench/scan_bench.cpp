// Listing every entry name of the 100 MB book, and what the index that makes
// the listing (and every lookup) cheap costs to build once.
#include <benchmark/benchmark.h>

#include "archive/entry_index.h"
#include "archive/linear_lookup.h"
#include "bench/book_fixtures.h"
#include "bench/reference_algorithms.h"

namespace onebook::bench {
namespace {

// Runs `scan`, collecting names only on the first pass, then checks they are
// the book's names in archive order.
template <typename Scan>
void TimeScan(benchmark::State& state, Scan scan) {
  const LookupBook& book = GetLookupBook();
  std::vector<std::string> names;
  bool collect = true;
  size_t reported = 0;
  for (auto _ : state) {
    scan(book, [&](std::string_view name) {
      ++reported;
      if (collect) names.emplace_back(name);
    });
    collect = false;
  }
  Require(names == book.book.names, "the entry scan does not list the book's entries");
  DescribeBook(state, book);
  state.SetItemsProcessed(static_cast<int64_t>(reported));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(book.image.bytes().size()));
}

using Visit = std::function<void(std::string_view)>;

void ScanIndexed(benchmark::State& state) {
  TimeScan(state, [](const LookupBook& book, const Visit& visit) { book.image.ForEachEntryName(visit); });
}

void ScanReference(benchmark::State& state) {
  TimeScan(state, [](const LookupBook& book, const Visit& visit) { ReferenceEntryScan(book.image.bytes(), visit); });
}

// The project's scan for images too damaged to index.
void ScanLinearFallback(benchmark::State& state) {
  TimeScan(state, [](const LookupBook& book, const Visit& visit) {
    archive::EntryScanLinear(book.image.bytes(), visit);
  });
}

// The index alone, over the image already in memory.
void BuildIndex(benchmark::State& state) {
  const LookupBook& book = GetLookupBook();
  for (auto _ : state) {
    archive::EntryIndex index(book.image.bytes());
    benchmark::DoNotOptimize(index.start_markers().data());
  }
  DescribeBook(state, book);
}

// What the viewer pays at start: map its own file, then index it.
void OpenBookFile(benchmark::State& state) {
  const LookupBook& book = GetLookupBook();
  for (auto _ : state) {
    archive::BookImage image = archive::BookImage::Open(book.path);
    Require(image.bytes().size() == book.image.bytes().size(),
            "the book file opens differently");
    benchmark::DoNotOptimize(image.bytes().data());
  }
  DescribeBook(state, book);
}

BENCHMARK(ScanIndexed)->Name("scan/names/onebook")->Unit(benchmark::kMicrosecond);
BENCHMARK(ScanReference)->Name("scan/names/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(ScanLinearFallback)->Name("scan/names/memmem_fallback")->Unit(benchmark::kMillisecond);
BENCHMARK(BuildIndex)->Name("scan/index_build")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenBookFile)->Name("scan/open_book_file")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace onebook::bench
