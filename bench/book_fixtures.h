// The generated books the benchmarks run on. Each is made once per process,
// on first use, outside any timed region.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "archive/book_image.h"
#include "tests/support/book_generator.h"

namespace onebook::bench {

// Stops the whole run when a benchmark's answer differs from the
// reference's: a fast wrong answer must never reach the report.
void Require(bool holds, std::string_view what);

struct GeneratedImage {
  explicit GeneratedImage(testing::GeneratedBook generated_book);
  // The generated book's pages, in a book made of them elsewhere.
  GeneratedImage(testing::GeneratedBook generated_book, archive::BookImage made);

  testing::GeneratedBook book;  // its image moved into `image`, or dropped
  archive::BookImage image;
  size_t entry_count = 0;
  double seconds_to_generate = 0;
};

// The onebook program run with `args`, its output thrown away: how it
// ended, its CPU time and its wall time.
struct ProcessRun {
  int status = -1;
  double cpu_seconds = 0;
  double wall_seconds = 0;
};
ProcessRun RunOnebook(const std::vector<std::string>& args);

// 10,000 entries, about 100 MB.
struct LookupBook : GeneratedImage {
  using GeneratedImage::GeneratedImage;
  // 100 entries spread evenly over the archive's bytes, the last entry
  // included.
  std::vector<std::string> sample;
  // The same book as a file, for opening it the way the viewer does.
  std::string path;
};
const LookupBook& GetLookupBook();

struct TextBook : GeneratedImage {
  using GeneratedImage::GeneratedImage;
  // Where each page's payload lies, archive order.
  std::vector<archive::PayloadLocation> page_payloads;
  // For a book made by onebook build: its file, what it was built from,
  // and the size of its search index entry.
  std::string path;
  std::string source;
  std::string viewer;
  uint64_t index_entry_bytes = 0;
};
// 10,000 pages, about 200 MB of text, made into a book by onebook build
// (so with its search index) from the generated pages.
const TextBook& GetLargeTextBook();
// 1,000 pages of the same kind, for the reference search.
const TextBook& GetSmallTextBook();

// Shape of a book, shown next to the figures in the report.
void DescribeBook(benchmark::State& state, const GeneratedImage& book);

}  // namespace onebook::bench
