// Looking up one entry by name in a 10,000-entry, 100 MB book: the indexed
// lookup against the search of the whole image from its first byte.
#include <benchmark/benchmark.h>

#include "archive/linear_lookup.h"
#include "bench/book_fixtures.h"
#include "bench/reference_algorithms.h"

namespace onebook::bench {
namespace {

// Equal to the sample size in GetLookupBook, so a fixed-count run looks up each sample position
// exactly once; change the two together.
constexpr int64_t kSlowLookups = 100;  // one per sample name

// The offsets are compared even when both sides report nothing found, so callers check `found` on
// their own.
bool SameLocation(const archive::PayloadLocation& a, const archive::PayloadLocation& b) {
  return a.found == b.found && a.begin == b.begin && a.end == b.end;
}

// Runs `lookup` on the sample names in turn, one per iteration, and checks
// every answer it gave against BookImage::LocateEntry afterwards.
template <typename Lookup>
void TimeLocate(benchmark::State& state, Lookup lookup) {
  // Fetched before the timed loop, so that making the book on first use is not measured.
  const LookupBook& book = GetLookupBook();
  const size_t count = book.sample.size();
  std::vector<archive::PayloadLocation> answers(count);
  // The library may call this function with fewer iterations than there are names. After a single
  // iteration only answers[0] is filled, and the check below must skip the other 99.
  std::vector<bool> answered(count, false);
  size_t next = 0;
  for (auto _ : state) {
    // Wraps around the sample: with 250 iterations the last lookup is number 249, which is name
    // 49. Later answers overwrite earlier ones for the same name, so the last one is what gets
    // checked.
    size_t i = next++ % count;
    answers[i] = lookup(book, book.sample[i]);
    answered[i] = true;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!answered[i]) continue;
    archive::PayloadLocation expected = book.image.LocateEntry(book.sample[i]);
    // Without expected.found, two lookups that both miss would count as agreeing. This matters for
    // LocateIndexed too, whose reference is the very method it times.
    Require(expected.found && SameLocation(answers[i], expected),
            "lookup of " + book.sample[i] + " disagrees with LocateEntry");
  }
  DescribeBook(state, book);
  state.counters["sample_names"] = static_cast<double>(count);
}

void LocateIndexed(benchmark::State& state) {
  TimeLocate(state, [](const LookupBook& book, const std::string& name) {
    return book.image.LocateEntry(name);
  });
}

void LocateReference(benchmark::State& state) {
  TimeLocate(state, [](const LookupBook& book, const std::string& name) {
    return ReferenceLocate(book.image.bytes(), name);
  });
}

// The project's own fallback for images too damaged to index.
void LocateLinearFallback(benchmark::State& state) {
  TimeLocate(state, [](const LookupBook& book, const std::string& name) {
    return archive::LocatePayloadLinear(book.image.bytes(), name);
  });
}

// The counterpart of TimeLocate for whole entries: each iteration locates and inflates one, and
// the answers are compared byte for byte with FindEntry once timing is over.
template <typename Find>
void TimeFind(benchmark::State& state, Find find) {
  const LookupBook& book = GetLookupBook();
  const size_t count = book.sample.size();
  std::vector<std::string> answers(count);
  std::vector<bool> answered(count, false);
  size_t next = 0;
  uint64_t inflated = 0;
  for (auto _ : state) {
    size_t i = next++ % count;
    answers[i] = find(book, book.sample[i]);
    // Counts the inflated bytes, not the compressed ones, so the reported throughput is that of
    // the output.
    inflated += answers[i].size();
    answered[i] = true;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!answered[i]) continue;
    // An empty answer is refused as well, because FindEntry giving the same empty string would
    // otherwise let a miss pass.
    Require(!answers[i].empty() && answers[i] == book.image.FindEntry(book.sample[i]),
            "FindEntry of " + book.sample[i] + " disagrees");
  }
  DescribeBook(state, book);
  state.SetBytesProcessed(static_cast<int64_t>(inflated));
}

void FindIndexed(benchmark::State& state) {
  TimeFind(state, [](const LookupBook& book, const std::string& name) { return book.image.FindEntry(name); });
}

void FindReference(benchmark::State& state) {
  TimeFind(state, [](const LookupBook& book, const std::string& name) {
    return ReferenceFindEntry(book.image.bytes(), name);
  });
}

BENCHMARK(LocateIndexed)->Name("lookup/locate/onebook")->Unit(benchmark::kNanosecond);
// The count is fixed for the searches over the whole image, while the indexed benchmarks let the
// library choose how many iterations it needs for a steady figure.
BENCHMARK(LocateReference)->Name("lookup/locate/reference")->Unit(benchmark::kMillisecond)->Iterations(kSlowLookups);
BENCHMARK(LocateLinearFallback)->Name("lookup/locate/memmem_fallback")->Unit(benchmark::kMillisecond)->Iterations(kSlowLookups);
BENCHMARK(FindIndexed)->Name("lookup/find_entry/onebook")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindReference)->Name("lookup/find_entry/reference")->Unit(benchmark::kMillisecond)->Iterations(kSlowLookups);

}  // namespace
}  // namespace onebook::bench
