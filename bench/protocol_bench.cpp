// Serving one page through the page protocol, from request to last byte,
// against inflating the same entry with zlib and nothing else.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "archive/zlib_codec.h"
#include "bench/book_fixtures.h"
#include "protocol/internet_session.h"

namespace onebook::bench {
namespace {

// A book of one 100 KB page of ordinary HTML besides a few small ones.
struct ServedBook {
  ServedBook() : image(archive::BookImage::FromBytes(Make())) {}
  // Static, because it runs while `image` is still being initialized and must not touch the
  // object.
  static std::string Make() {
    std::string page = "<html><head><title>A long page</title></head><body>";
    // The size is tested before each paragraph is added, so the text passes 102,400 bytes by less
    // than one paragraph, and the closing tags come on top.
    for (int i = 0; page.size() < 100 * 1024; ++i)
      page += "<p>Paragraph " + std::to_string(i) + " of a long page, with words that repeat as words do.</p>\n";
    page += "</body></html>";
    // The zero byte is appended as a char; at the end of a string literal it would be lost in the
    // conversion to std::string.
    std::string book = std::string("viewer ") + std::string(archive::StartMarker()) + '\0';
    // The first pair spells out its type because the braced ones after it give the compiler
    // nothing to deduce from.
    for (const auto& [name, content] : {std::pair<std::string, std::string>{"A.HTM", "a"},
                                        {"LONG.HTM", page}, {"Z.HTM", "z"}}) {
      book += archive::EntryHead(name) + archive::DeflateBuffer(content, Z_BEST_COMPRESSION, Z_DEFAULT_STRATEGY) +
              archive::EntryTail(name);
    }
    return book;
  }
  archive::BookImage image;
};

// Both benchmarks share this one image, and being static it outlives the factory and session that
// ServePage sets up over it.
const ServedBook& GetServedBook() {
  static const ServedBook book;
  return book;
}

void ServePage(benchmark::State& state) {
  const ServedBook& book = GetServedBook();
  protocol::InternetSession session;
  // Session and factory are made once, outside the loop, so the figure covers requests and not
  // registration.
  auto factory = std::make_shared<protocol::ProtocolFactory>(book.image);
  session.RegisterNameSpace(factory, "http");
  size_t served = 0;
  for (auto _ : state) {
    auto page = protocol::ServeRequest(session, "http://ebook/LONG.HTM");
    // A failed request sets the size to 0, so the check after the loop fails if the last one
    // brought no page. That check compares the last answer's size, not its contents.
    served = page ? page->bytes.size() : 0;
    benchmark::DoNotOptimize(page);
  }
  Require(served == book.image.FindEntry("LONG.HTM").size(), "the protocol serves the wrong bytes");
  // Set by hand because DescribeBook takes a GeneratedImage, which ServedBook is not; the two
  // counts must follow the entries that Make writes.
  state.counters["book_entries"] = 3;
  state.counters["book_pages"] = 3;
  state.counters["book_image_MB"] = static_cast<double>(book.image.bytes().size()) / 1e6;
  state.counters["book_text_MB"] = static_cast<double>(served) / 1e6;
}

void InflatePage(benchmark::State& state) {
  const ServedBook& book = GetServedBook();
  // Located once before the loop, so only the inflating is timed. `payload` is a view into the
  // static book's image and needs no copy.
  archive::PayloadLocation where = book.image.LocateEntry("LONG.HTM");
  std::string_view payload = book.image.bytes().substr(where.begin, where.end - where.begin);
  for (auto _ : state) benchmark::DoNotOptimize(archive::InflateBufferWithZlib(payload));
}

BENCHMARK(ServePage)->Name("protocol/serve_page/onebook")->Unit(benchmark::kMicrosecond);
BENCHMARK(InflatePage)->Name("protocol/inflate_only")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace onebook::bench
