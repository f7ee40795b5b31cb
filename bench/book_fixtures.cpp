#include "bench/book_fixtures.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/file_system.h"

namespace onebook::bench {
namespace {

testing::GeneratedBook Generate(const testing::BookPlan& plan, std::string_view what, double& seconds) {
  auto started = std::chrono::steady_clock::now();
  testing::GeneratedBook book = testing::GenerateBook(plan);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "generated %.*s: %zu entries, %.1f MB image, %.1f MB of page text, in %.2f s\n",
               static_cast<int>(what.size()), what.data(), book.names.size(),
               static_cast<double>(book.image.size()) / 1e6,
               static_cast<double>(book.page_text_bytes) / 1e6, seconds);
  return book;
}

TextBook MakeTextBook(size_t pages, std::string_view what) {
  double seconds = 0;
  TextBook book(Generate(testing::LargeTextBookPlan(pages), what, seconds));
  book.seconds_to_generate = seconds;
  for (const std::string& name : book.book.pages) {
    archive::PayloadLocation location = book.image.LocateEntry(name);
    Require(location.found && location.end > location.begin, "a generated page cannot be located");
    book.page_payloads.push_back(location);
  }
  return book;
}

}  // namespace

void Require(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "\n*** BENCHMARK CHECK FAILED: %.*s ***\n", static_cast<int>(what.size()),
               what.data());
  std::abort();
}

GeneratedImage::GeneratedImage(testing::GeneratedBook generated_book)
    : book(std::move(generated_book)), image(archive::BookImage::FromBytes(std::move(book.image))) {
  book.image.clear();
  Require(image.indexed(), "the generated book is not indexed");
}

const LookupBook& GetLookupBook() {
  static const LookupBook lookup_book = [] {
    double seconds = 0;
    LookupBook book(Generate(testing::LargeLookupBookPlan(), "lookup book", seconds));
    book.seconds_to_generate = seconds;

    // Entries by where they start, so the sample is spread over bytes, not
    // over names: most names are small pages at the front, most bytes are
    // pictures behind them.
    std::vector<size_t> starts;
    for (const std::string& name : book.book.names) starts.push_back(book.image.LocateEntry(name).begin);
    std::string_view bytes = book.image.bytes();
    const size_t first = book.book.archive_offset;
    for (size_t k = 0; k < 100; ++k) {
      size_t offset = first + (bytes.size() - 1 - first) / 99 * k;
      size_t entry = 0;
      while (entry + 1 < starts.size() && starts[entry + 1] <= offset) ++entry;
      book.sample.push_back(book.book.names[entry]);
    }
    book.sample.back() = book.book.names.back();

    static platform::PrivateFolder folder("onebook-bench-");
    book.path = folder.path() + "/lookup-book.bin";
    testing::WriteBookFile(bytes, book.path);
    return book;
  }();
  return lookup_book;
}

const TextBook& GetLargeTextBook() {
  static const TextBook book = MakeTextBook(10000, "large text book");
  return book;
}

const TextBook& GetSmallTextBook() {
  static const TextBook book = MakeTextBook(1000, "small text book");
  return book;
}

void DescribeBook(benchmark::State& state, const GeneratedImage& book) {
  state.counters["book_entries"] = static_cast<double>(book.book.names.size());
  state.counters["book_pages"] = static_cast<double>(book.book.pages.size());
  state.counters["book_image_MB"] = static_cast<double>(book.image.bytes().size()) / 1e6;
  state.counters["book_text_MB"] = static_cast<double>(book.book.page_text_bytes) / 1e6;
}

}  // namespace onebook::bench
