// What the loopback server of a book's sound and films costs at start: the
// look for such entries that every book in memory mode makes, and starting
// and stopping the server that only a book holding them pays for. Then what
// a seek costs: a range from the middle of a film, inflated up to it.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "httplib.h"

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "archive/zlib_codec.h"
#include "bench/book_fixtures.h"
#include "protocol/loopback_server.h"

namespace onebook::bench {
namespace {

void LookForMedia(benchmark::State& state) {
  const LookupBook& book = GetLookupBook();
  bool found = true;
  for (auto _ : state) {
    found = protocol::HoldsMedia(book.image);
    benchmark::DoNotOptimize(found);
  }
  Require(!found, "the lookup book holds no sound");
  DescribeBook(state, book);
}

void StartAndStopServer(benchmark::State& state) {
  const LookupBook& book = GetLookupBook();
  for (auto _ : state) {
    protocol::LoopbackServer server(book.image);
    benchmark::DoNotOptimize(server.port());
  }
}

// A book of one 32 MB film of bytes that deflate to about half.
struct FilmBook {
  static constexpr size_t kFilmBytes = size_t{32} << 20;
  FilmBook() : image(archive::BookImage::FromBytes(Make())) {}
  static std::string Make() {
    std::string film(kFilmBytes, '\0');
    uint32_t state = 1;
    for (size_t i = 0; i < film.size(); ++i) {
      state = state * 1103515245u + 12345u;
      film[i] = static_cast<char>((state >> 16) & 0x0F);
    }
    return std::string("viewer ") + std::string(archive::StartMarker()) + '\0' + archive::EntryHead("FILM.MP4") +
           archive::DeflateBuffer(film, Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY) + archive::EntryTail("FILM.MP4");
  }
  archive::BookImage image;
};

void SeekIntoFilm(benchmark::State& state) {
  static const FilmBook book;
  protocol::LoopbackServer server(book.image);
  const std::string path = server.base_address().substr(server.base_address().find('/', 7)) + "FILM.MP4";
  httplib::Client client("127.0.0.1", server.port());
  const size_t middle = FilmBook::kFilmBytes / 2;
  size_t got = 0;
  for (auto _ : state) {
    auto answer = client.Get(path.c_str(), {{"Range", "bytes=" + std::to_string(middle) + "-" +
                                                          std::to_string(middle + 65535)}});
    got = answer ? answer->body.size() : 0;
  }
  Require(got == 65536, "the range is served whole");
  state.counters["film_MB"] = static_cast<double>(FilmBook::kFilmBytes) / 1e6;
  state.counters["range_at_MB"] = static_cast<double>(middle) / 1e6;
}

BENCHMARK(LookForMedia)->Name("loopback/look_for_media")->Unit(benchmark::kMicrosecond);
BENCHMARK(StartAndStopServer)->Name("loopback/start_and_stop")->Unit(benchmark::kMicrosecond);
BENCHMARK(SeekIntoFilm)->Name("loopback/seek_into_film")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace onebook::bench
