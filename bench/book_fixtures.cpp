/*
 * Builds the books the benchmarks measure, runs the onebook program as a child process, and stops
 * the run when a check fails. A plan goes through Generate, the resulting image moves into a
 * GeneratedImage, and the fixture then records what its benchmarks need, such as payload locations
 * or a sample of names. The large text book takes a longer way: its generated pages are extracted
 * to a folder and built again by onebook, so its image comes from that file. The getters keep
 * their books in function-local statics, so the first call pays for the making and later calls
 * return the same object.
 */
#include "bench/book_fixtures.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "archive/entry_format.h"
#include "archive/extract.h"
#include "platform/file_system.h"

namespace onebook::bench {
namespace {

// The time goes to the caller through `seconds`, because the GeneratedImage that will hold it does
// not exist yet. `what` is printed with a length since a string_view need not end in a zero byte.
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

// A folder for the benchmarks' book files, removed with them when the run
// ends.
const platform::PrivateFolder& Scratch() {
  // Construction finishes inside the making of the first book that needs the folder, so it ends
  // before that book's own static is complete. Statics are destroyed in reverse order, so the
  // folder outlives the books whose files lie in it.
  static const platform::PrivateFolder folder("onebook-bench-");
  return folder;
}

// Where each of the book's pages lies in its image, archive order; the run
// stops with `failure` when one cannot be found.
void LocatePages(TextBook& book, std::string_view failure) {
  // page_payloads[i] belongs to book.pages[i]. An empty payload stops the run just as a missing
  // page does, so later code may rely on begin < end.
  for (const std::string& name : book.book.pages) {
    archive::PayloadLocation location = book.image.LocateEntry(name);
    Require(location.found && location.end > location.begin, failure);
    book.page_payloads.push_back(location);
  }
}

// The generated pages written out as a source folder, with the stand-in
// viewer beside it, and built into a book by onebook build as an author
// would build it.
TextBook MakeBuiltTextBook(size_t pages, std::string_view what) {
  double seconds = 0;
  testing::GeneratedBook generated = Generate(testing::LargeTextBookPlan(pages), what, seconds);
  const std::string folder = Scratch().path();
  const std::string source = folder + "/large-text-source";
  const std::string viewer = folder + "/viewer";
  const std::string path = folder + "/large-text-book";
  {
    // Only the image string is moved out; archive_offset and the page lists in `generated` stay
    // valid and are used below. The inner scope drops this image and the folder descriptor before
    // the build starts.
    archive::BookImage plain = archive::BookImage::FromBytes(std::move(generated.image));
    Require(::mkdir(source.c_str(), 0755) == 0, "cannot make the source folder");
    platform::FileDescriptor root = platform::OpenFolder(source);
    archive::ExtractEntries(plain, root.get());
    // The bytes in front of the archive serve as the viewer that onebook build is given.
    testing::WriteBookFile(plain.bytes().substr(0, generated.archive_offset), viewer);
  }
  // A moved-from string has an unspecified value; clearing it makes it surely empty before
  // `generated` is moved on.
  generated.image.clear();
  ProcessRun build = RunOnebook({"build", source, "-o", path, "--viewer", viewer});
  Require(build.status == 0, "onebook build failed on the generated pages");
  std::fprintf(stderr, "built %.*s with onebook build in %.1f s (CPU %.1f s)\n", static_cast<int>(what.size()),
               what.data(), build.wall_seconds, build.cpu_seconds);

  // The page names come from the generated book but the image from the built file, so LocatePages
  // below also proves that the build kept those pages.
  TextBook book(std::move(generated), archive::BookImage::Open(path));
  book.seconds_to_generate = seconds;
  book.path = path;
  book.source = source;
  book.viewer = viewer;
  archive::PayloadLocation index = book.image.LocateEntry(archive::kSearchIndexEntry);
  Require(index.found, "onebook build wrote no search index");
  // The whole entry is counted, not the payload alone: a 1,000-byte payload with a 20-byte head
  // and a 15-byte tail would give 1,035.
  book.index_entry_bytes = index.end - index.begin + archive::EntryHead(archive::kSearchIndexEntry).size() +
                           archive::EntryTail(archive::kSearchIndexEntry).size();
  LocatePages(book, "a built page cannot be located");
  return book;
}

// The generated image is used as it is, without onebook build, so path, source and viewer stay
// empty and index_entry_bytes stays 0.
TextBook MakeTextBook(size_t pages, std::string_view what) {
  double seconds = 0;
  TextBook book(Generate(testing::LargeTextBookPlan(pages), what, seconds));
  book.seconds_to_generate = seconds;
  LocatePages(book, "a generated page cannot be located");
  return book;
}

}  // namespace

// Unlike assert, this check does not depend on NDEBUG, so it also holds in optimized builds.
void Require(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "\n*** BENCHMARK CHECK FAILED: %.*s ***\n", static_cast<int>(what.size()),
               what.data());
  std::abort();
}

// `book` is declared before `image` and so is initialized first; the second initializer then takes
// the image out of the member, not out of the parameter. Swapping the two declarations would read
// `book` before it exists.
GeneratedImage::GeneratedImage(testing::GeneratedBook generated_book)
    : book(std::move(generated_book)), image(archive::BookImage::FromBytes(std::move(book.image))) {
  book.image.clear();
  entry_count = book.names.size();
}

// The entries are counted in the image passed in, because book.names describes the generated one,
// which is dropped here.
GeneratedImage::GeneratedImage(testing::GeneratedBook generated_book, archive::BookImage made)
    : book(std::move(generated_book)), image(std::move(made)) {
  book.image.clear();
  entry_count = image.EntryScan().size();
}

// Blocks until the child ends. A child that could not be executed reports status 127, and one
// ended by a signal reports -1.
ProcessRun RunOnebook(const std::vector<std::string>& args) {
  std::vector<std::string> argv_text = {ONEBOOK_TOOL};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken only once argv_text is complete, since growing the vector could move
  // its strings and leave them dangling. execv needs the closing null pointer.
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ProcessRun run;
  // The clock starts before fork, so the wall time includes starting the process as well as its
  // work.
  auto started = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Require(child > 0, "cannot start onebook");
  int status = 0;
  struct rusage usage {};
  // wait4 returns the resource usage of this very child; getrusage with RUSAGE_CHILDREN would add
  // up the earlier runs too.
  Require(::wait4(child, &status, 0, &usage) == child, "cannot wait for onebook");
  run.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // A timeval of 1 second and 250,000 microseconds becomes 1.25.
  auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; };
  run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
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
    // The search below needs ascending starts, so it relies on book.names being in archive order.
    for (const std::string& name : book.book.names) starts.push_back(book.image.LocateEntry(name).begin);
    std::string_view bytes = book.image.bytes();
    const size_t first = book.book.archive_offset;
    for (size_t k = 0; k < 100; ++k) {
      // The division rounds down, so the last step can fall short of the end: a span of 1,000
      // bytes gives steps of 10, and k = 99 reaches only 990. The last sample is therefore set to
      // the last name after the loop. Each offset picks the last entry starting at or before it,
      // so a large entry can be picked several times.
      size_t offset = first + (bytes.size() - 1 - first) / 99 * k;
      size_t entry = 0;
      while (entry + 1 < starts.size() && starts[entry + 1] <= offset) ++entry;
      book.sample.push_back(book.book.names[entry]);
    }
    book.sample.back() = book.book.names.back();

    book.path = Scratch().path() + "/lookup-book.bin";
    testing::WriteBookFile(bytes, book.path);
    return book;
  }();
  return lookup_book;
}

const TextBook& GetLargeTextBook() {
  static const TextBook book = MakeBuiltTextBook(10000, "large text book");
  return book;
}

const TextBook& GetSmallTextBook() {
  static const TextBook book = MakeTextBook(1000, "small text book");
  return book;
}

void DescribeBook(benchmark::State& state, const GeneratedImage& book) {
  // Sizes are in decimal megabytes, so 100,000,000 bytes show as 100.
  state.counters["book_entries"] = static_cast<double>(book.entry_count);
  state.counters["book_pages"] = static_cast<double>(book.book.pages.size());
  state.counters["book_image_MB"] = static_cast<double>(book.image.bytes().size()) / 1e6;
  state.counters["book_text_MB"] = static_cast<double>(book.book.page_text_bytes) / 1e6;
}

}  // namespace onebook::bench
