#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <tuple>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"
#include "text/ascii.h"

namespace onebook::archive {
namespace {

using testing::Book;
using testing::Entry;
using testing::FakeViewer;
using testing::RawEntry;

std::string Inflated(const BookImage& image, std::string_view name) {
  return image.FindEntry(name);
}

std::string DecompressionMessage(const BookImage& image, std::string_view name) {
  try {
    image.FindEntry(name);
  } catch (const EZDecompressionError& error) {
    return error.what();
  }
  return "no error";
}

TEST(FindEntry, MatchesRequestUpperCasedAsciiOnly) {
  auto image = BookImage::FromBytes(Book({{"INDEX.HTM", "home"}, {"\xe9T\xc9.HTM", "accent"}}));
  EXPECT_EQ(Inflated(image, "index.htm"), "home");
  EXPECT_EQ(Inflated(image, "INDEX.HTM"), "home");
  EXPECT_EQ(Inflated(image, "Index.Htm"), "home");
  // Only a-z are upper-cased: a lower-case letter outside ASCII never
  // matches a stored capital.
  EXPECT_EQ(Inflated(image, "\xe9t\xc9.htm"), "accent");
  EXPECT_EQ(Inflated(image, "\xc9T\xc9.HTM"), "");
}

TEST(FindEntry, NamesThatAreLeadingPartsOfOthers) {
  auto image = BookImage::FromBytes(Book({{"2.HTM", "two"}, {"2.HTM2.JPG", "picture"}}));
  EXPECT_EQ(Inflated(image, "2.HTM"), "two");
  EXPECT_EQ(Inflated(image, "2.HTM2.JPG"), "picture");
  EXPECT_EQ(Inflated(image, "2.HTM2"), "");
}

TEST(FindEntry, MisorderedPrefixFindsForeignEndKeyAndFailsWithBufferError) {
  auto image = BookImage::FromBytes(Book({{"2.HTM2.JPG", "picture"}, {"2.HTM", "two"}}));
  EXPECT_EQ(DecompressionMessage(image, "2.HTM"), "buffer error");
  EXPECT_EQ(Inflated(image, "2.HTM2.JPG"), "picture");
}

TEST(FindEntry, AbsentEmptyAndLowerCaseStoredNamesGiveNothing) {
  auto image = BookImage::FromBytes(Book({{"A.HTM", "a"}, {"low.htm", "lower"}}));
  EXPECT_EQ(Inflated(image, ""), "");
  EXPECT_EQ(Inflated(image, "MISSING.HTM"), "");
  EXPECT_EQ(Inflated(image, "low.htm"), "");
  EXPECT_FALSE(image.LocateEntry("%20").found);
}

TEST(FindEntry, DamagedPayloadsRaiseZlibMessages) {
  std::string good = DeflateBuffer("some page text that is long enough", 9, Z_DEFAULT_STRATEGY);
  std::string damaged = good;
  damaged[4] = static_cast<char>(damaged[4] ^ 0x55);
  damaged[5] = static_cast<char>(damaged[5] ^ 0x55);
  std::string bad_check = good;
  bad_check.back() = static_cast<char>(bad_check.back() ^ 1);
  // A zlib header that asks for a preset dictionary (FDICT set, check bits right).
  std::string with_dictionary = std::string("\x78\xbb\x00\x00\x00\x01", 6) + good.substr(2);
  auto image = BookImage::FromBytes(FakeViewer() + RawEntry("CUT.HTM", good.substr(0, good.size() / 2)) +
                                    RawEntry("EMPTY.HTM", "") + RawEntry("BAD.HTM", damaged) +
                                    RawEntry("CHECK.HTM", bad_check) +
                                    RawEntry("DICT.HTM", with_dictionary) +
                                    RawEntry("TAIL.HTM", good + "trailing junk"));
  EXPECT_EQ(DecompressionMessage(image, "CUT.HTM"), "buffer error");
  EXPECT_EQ(DecompressionMessage(image, "EMPTY.HTM"), "buffer error");
  EXPECT_EQ(DecompressionMessage(image, "BAD.HTM"), "data error");
  EXPECT_EQ(DecompressionMessage(image, "CHECK.HTM"), "data error");
  EXPECT_EQ(DecompressionMessage(image, "DICT.HTM"), "stream error");
  EXPECT_EQ(Inflated(image, "TAIL.HTM"), "some page text that is long enough");
}

TEST(InflateBuffer, RefusesOutputPastTheLimit) {
  std::string big(1 << 20, 'x');
  std::string packed = DeflateBuffer(big, 9, Z_DEFAULT_STRATEGY);
  EXPECT_EQ(InflateBuffer(packed, big.size()), big);  // exactly at the limit is fine
  EXPECT_EQ(InflateBuffer(packed), big);
  try {
    InflateBuffer(packed, big.size() - 1);
    ADD_FAILURE() << "no error";
  } catch (const EZDecompressionError& error) {
    EXPECT_STREQ(error.what(), "insufficient memory");
  }
  // Cut short right at the limit is still a cut-short stream.
  try {
    InflateBuffer(packed.substr(0, packed.size() - 4), big.size());
    ADD_FAILURE() << "no error";
  } catch (const EZDecompressionError& error) {
    EXPECT_STREQ(error.what(), "buffer error");
  }
}

// Whatever libdeflate makes of a stream, the caller sees what zlib alone
// would give: the same bytes, or the same message.
TEST(InflateBuffer, AgreesWithZlibAloneOnGoodAndBadStreams) {
  auto outcome = [](auto inflate) {
    try {
      return "ok:" + inflate();
    } catch (const EZDecompressionError& error) {
      return std::string("error:") + error.what();
    }
  };
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "<p>line " + std::to_string(i * 7919 % 1000) + "</p>\n";
  std::string good = DeflateBuffer(text, 9, Z_DEFAULT_STRATEGY);
  std::string runs = DeflateBuffer(std::string(3 << 20, 'x'), 9, Z_DEFAULT_STRATEGY);  // 1000:1
  std::string damaged = good;
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x20);
  std::string bad_check = good;
  bad_check.back() = static_cast<char>(bad_check.back() ^ 1);
  const struct {
    const char* what;
    std::string input;
    size_t limit;
  } cases[] = {
      {"good", good, kDefaultInflateLimit},
      {"good, junk after", good + "junk", kDefaultInflateLimit},
      {"good, exactly at the limit", good, text.size()},
      {"good, one byte past the limit", good, text.size() - 1},
      {"cut short at the limit", good.substr(0, good.size() - 4), text.size()},
      {"many doublings", runs, kDefaultInflateLimit},
      {"many doublings, past the limit", runs, (3 << 20) - 1},
      {"empty", "", kDefaultInflateLimit},
      {"header only", good.substr(0, 2), kDefaultInflateLimit},
      {"cut short", good.substr(0, good.size() / 3), kDefaultInflateLimit},
      {"damaged", damaged, kDefaultInflateLimit},
      {"bad check value", bad_check, kDefaultInflateLimit},
      {"bad header", "\x78\x9d" + good.substr(2), kDefaultInflateLimit},
      {"preset dictionary", std::string("\x78\xbb\x00\x00\x00\x01", 6) + good.substr(2), kDefaultInflateLimit},
      {"nothing allowed", good, 0},
      // A flipped bit made a length-258 code of this fixed-code block into
      // code 287: libdeflate reads it as 258 and the check value still holds;
      // zlib refuses it.
      {"length code 287",
       std::string("\x78\xda\xb3\xc9\x28\xc9\xcd\xb1\x4b\x4c\x4a\x1e\x45\xe3\x88\xea\xc8\x46\x1f\x9c\xbc\x00"
                   "\x34\x35\xea\x3e", 26),
       kDefaultInflateLimit},
  };
  std::string reused(5 << 20, '?');  // longer than any answer: only the count tells
  for (const auto& c : cases) {
    std::string expected = outcome([&] { return InflateBufferWithZlib(c.input, c.limit); });
    EXPECT_EQ(outcome([&] { return InflateBuffer(c.input, c.limit); }), expected) << c.what;
    EXPECT_EQ(outcome([&] {
                size_t produced = InflateBufferInto(c.input, c.limit, reused);
                return reused.substr(0, produced);
              }),
              expected)
        << c.what;
  }
  EXPECT_EQ(outcome([&] { return InflateBuffer(good); }), "ok:" + text);
}

TEST(EntryScan, SkipsTheViewersOwnMarkerAndTrimsNames) {
  std::string image = FakeViewer() + Entry("XSE1.MRVC", "[cSettings]") + Entry("1.HTM", "one") +
                      RawEntry(" \t PADDED.HTM \r", "x") + Entry("INDEX.HTM", "home");
  auto book = BookImage::FromBytes(image);
  EXPECT_EQ(book.EntryScan(),
            (std::vector<std::string>{"XSE1.MRVC", "1.HTM", "PADDED.HTM", "INDEX.HTM"}));
}

TEST(EntryScan, ToleratesMarkersWithoutTerminatorAndTinyImages) {
  for (std::string image : {std::string(""), std::string("#1!#"), std::string("#1!##1!#AB"),
                            FakeViewer() + "#1!#NAME-WITHOUT-END", FakeViewer() + "#1!#"}) {
    auto book = BookImage::FromBytes(image);
    EXPECT_TRUE(book.EntryScan().empty()) << image;
  }
}

// The index must answer exactly as the plain search does, also on damaged
// and hostile images. Images are built from pieces that make markers
// collide, nest and overlap.
TEST(EntryIndex, AgreesWithLinearSearchOnRandomImages) {
  std::mt19937 random(12345);
  const std::vector<std::string> pieces = {
      "#1!#", "!2!#", "\xb6", "A", "AB", "2.HTM", "2.HTM2.JPG", "#", "!", "1", "2",
      "#1!", "!2!", "\x78\x9c", "X.MRVC", " ", "a"};
  const std::vector<std::string> names = {"", "A", "AB", "2.HTM", "2.HTM2.JPG", "2.HTM2",
                                          "#", "A#1", "A#1!#", "A\xb6", "\xb6", "B", "X.MRVC",
                                          "A#1!#B", "!2!#", "AB#1!"};
  for (int round = 0; round < 3000; ++round) {
    std::string image;
    int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) image += pieces[random() % pieces.size()];
    auto book = BookImage::FromBytes(image);
    for (const std::string& name : names) {
      PayloadLocation indexed = book.LocateEntry(name);
      PayloadLocation linear = LocatePayloadLinear(image, text::UpperCaseAscii(name));
      ASSERT_EQ(indexed.found, linear.found) << "image " << image << " name " << name;
      if (!linear.found) continue;
      ASSERT_EQ(indexed.begin, linear.begin) << "image " << image << " name " << name;
      ASSERT_EQ(indexed.end, linear.end) << "image " << image << " name " << name;
    }
    std::vector<std::string> linear_names;
    EntryScanLinear(image, [&](std::string_view n) { linear_names.emplace_back(n); });
    ASSERT_EQ(book.EntryScan(), linear_names) << image;
  }
}

// A mapped book is indexed from copies of its slices; the answers must be
// those of the same image held in memory, also where a marker, a name or
// the text after an end marker crosses from one slice into the next.
TEST(EntryIndex, AMappedBookAnswersAsTheSameImageInMemory) {
  constexpr size_t kSlice = size_t{1} << 20;
  const std::string long_name(4096, 'L');
  const std::string longer_name(4097, 'M');
  // Each piece is placed so that it starts `before` bytes ahead of the
  // next slice boundary.
  const std::vector<std::pair<size_t, std::string>> pieces = {
      {2, "#1!#ACROSS\xb6pp!2!#ACROSS"},          // a start marker cut by the boundary
      {6, "#1!#NAME-ACROSS\xb6pp!2!#NAME-ACROSS"},  // its name cut
      {14, "#1!#E\xb6pp!2!#E-RUN-ACROSS"},          // an end marker cut, and its run
      {13, "#1!#R\xb6p!2!#RUN#1!#NEXT\xb6p!2!#NEXT"},  // a short run ended in the next slice
      {10, "#1!#" + long_name + "\xb6p!2!#" + long_name},
      {10, "#1!#" + longer_name + "\xb6p!2!#" + longer_name},
      {3, "#1!#FAR" + std::string(10000, 'f') + "\xb6p!2!#FAR"},  // a 0xB6 past the slice's tail
      {5, "#1!#1!#1!#1!#O\xb6!2!#1!#O\xb6"},       // overlapping markers
  };
  std::string image = FakeViewer();
  for (const auto& [before, piece] : pieces) {
    size_t boundary = (image.size() / kSlice + 1) * kSlice;
    image.append(boundary - before - image.size(), 'x');
    image += piece;
  }
  image += "!2!#LAST";  // a run up to the end of the image
  testing::TemporaryFolder folder;
  const std::string path = folder.path() + "/book";
  testing::WriteTestFile(path, image);

  BookImage mapped = BookImage::Open(path);
  BookImage held = BookImage::FromBytes(image);
  std::vector<std::string> names = held.EntryScan();
  ASSERT_EQ(mapped.EntryScan(), names);
  for (const std::string& name : {std::string("ACROSS"), std::string("FAR"), std::string("E-RUN-ACROSS"),
                                  std::string("1!#O"), std::string("RUN"), long_name, longer_name, std::string("LAST"), std::string("X")})
    names.push_back(name);
  for (const std::string& name : names) {
    PayloadLocation a = mapped.LocateEntry(name), b = held.LocateEntry(name);
    EXPECT_EQ(std::tie(a.found, a.begin, a.end), std::tie(b.found, b.begin, b.end)) << name.substr(0, 20);
  }
  auto own_payloads = [](const BookImage& book) {
    std::vector<std::tuple<std::string, size_t, size_t>> found;
    book.ForEachDistinctEntry([&](std::string_view name, const PayloadLocation& at) { found.emplace_back(name, at.begin, at.end); });
    return found;
  };
  EXPECT_EQ(own_payloads(mapped), own_payloads(held));
  // Read ahead from the file, the image is the same.
  BookImage::Window window;
  for (size_t at = 0; at < image.size(); at += 300000)
    ASSERT_EQ(mapped.ReadAhead(at, at + 5000, window), std::string_view(image).substr(at, 5000));
  EXPECT_EQ(mapped.ReadAhead(image.size() - 3, image.size() + 10, window), "AST");

  // Should reading the file fail, or stop short, the mapping is read instead.
  for (auto failing : {+[](int, void*, size_t, off_t) -> ssize_t { return errno = EIO, -1; },
                       +[](int fd, void* buffer, size_t count, off_t offset) -> ssize_t {
                         return ::pread(fd, buffer, std::min<size_t>(count, 1000), offset);
                       }}) {
    platform::SystemCalls().pread = failing;
    BookImage unread = BookImage::Open(path);
    platform::RestoreSystemCalls();
    EXPECT_EQ(unread.EntryScan(), held.EntryScan());
  }
}

// A short range is copied from the file; one of tens of megabytes (a
// hostile book's entry can be as large as the book) is a view of the
// mapping, so that reading it costs no memory.
TEST(BookImage, ReadsAheadShortRangesOnlyAndLongOnesThroughTheMapping) {
  const std::string image = FakeViewer() + std::string(size_t{33} << 20, 'x');
  testing::TemporaryFolder folder;
  const std::string path = folder.path() + "/book";
  testing::WriteTestFile(path, image);
  BookImage mapped = BookImage::Open(path);
  BookImage::Window window;
  std::string_view whole = mapped.ReadAhead(0, image.size(), window);
  EXPECT_EQ(whole.data(), mapped.bytes().data());
  EXPECT_TRUE(window.buffer.empty());
  std::string_view part = mapped.ReadAhead(10, 20, window);
  EXPECT_NE(part.data(), mapped.bytes().data() + 10);
  EXPECT_EQ(part, std::string_view(image).substr(10, 10));
}

TEST(EntryIndex, RefusesImagesTooCostlyToIndex) {
  // Every marker followed by the rest of the image: indexing would cost
  // quadratic time, and without an index every lookup would search the
  // whole image.
  std::string overlapping;
  for (int i = 0; i < 20000; ++i) overlapping += "#1!#";
  overlapping += "\xb6";
  // More markers than any real book holds, in a few megabytes.
  std::string many;
  for (size_t i = 0; i <= EntryIndex::kMaxMarkers / 2; ++i) many += "#1!#A\xb6!2!#A";
  for (const auto& [image, message] : {std::pair{overlapping, "overlap too much"}, std::pair{many, "more than 1048576"}}) {
    try {
      BookImage::FromBytes(image);
      ADD_FAILURE() << "not refused: " << message;
    } catch (const BookRefusedError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
  // The plain scan still reports no name longer than a writer makes: only
  // the markers from 4096 bytes before the terminator on, up to the last
  // position the scan tests (size - 11).
  std::vector<std::string> names;
  EntryScanLinear(overlapping, [&](std::string_view name) { names.emplace_back(name); });
  EXPECT_EQ(names.size(), 1023u);
  EXPECT_EQ(names.front().size(), 4096u);
}

TEST(EntryScan, ARepeatedNameIsTheSameEntryAndIsVisitedOnce) {
  // The same start marker planted again and again, as a hostile book could:
  // every lookup finds the first, so readers of every entry read it once.
  std::string image = FakeViewer() + Entry("BIG.HTM", "big page") + Entry("OTHER.HTM", "other");
  for (int i = 0; i < 3; ++i) image += "#1!#BIG.HTM\xb6";
  image += Entry("LAST.HTM", "last");
  auto book = BookImage::FromBytes(image);
  EXPECT_EQ(book.EntryScan().size(), 6u);
  std::vector<std::string> distinct;
  book.ForEachDistinctEntryName([&](std::string_view name) { distinct.emplace_back(name); });
  EXPECT_EQ(distinct, (std::vector<std::string>{"BIG.HTM", "OTHER.HTM", "LAST.HTM"}));
}

}  // namespace
}  // namespace onebook::archive
