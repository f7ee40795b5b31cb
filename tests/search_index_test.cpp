// The search index may only save work: whatever it holds, a search gives
// what reading every page gives.
#include <gtest/gtest.h>

#include <random>

#include "archive/book_writer.h"
#include "archive/entry_format.h"
#include "archive/zlib_codec.h"
#include "search/page_search.h"
#include "search/page_text.h"
#include "search/search_index.h"
#include "tests/search_index_fixture.h"
#include "tests/support/test_support.h"
#include "text/ascii.h"

namespace onebook::search {
namespace {

using Pages = std::vector<std::pair<std::string, std::string>>;

// The pages as the writer stores them, without an index.
std::string PlainBook(const Pages& pages) {
  std::string image = testing::FakeViewer();
  for (const auto& [name, text] : pages) image += testing::RawEntry(name, archive::StoredPayload(text, name));
  return image;
}

std::string IndexBytes(const Pages& pages, uint64_t group_size) {
  SearchIndexBuilder builder;
  for (const auto& [name, text] : pages)
    if (IsSearchablePage(name)) builder.AddPage(name, text, archive::StoredPayload(text, name));
  return builder.Encode(group_size);
}

std::string WithIndexEntry(std::string image, std::string_view payload) {
  return image + testing::RawEntry(archive::kSearchIndexEntry, payload);
}

std::string WithIndex(const Pages& pages, uint64_t group_size) {
  return WithIndexEntry(PlainBook(pages),
                        archive::StoredPayload(IndexBytes(pages, group_size), archive::kSearchIndexEntry));
}

// What a search shows: each result, then how it ended.
std::vector<std::string> Outcome(const archive::BookImage& book, std::string_view typed,
                                 PageSearchCache* cache = nullptr) {
  std::vector<std::string> seen;
  std::string query = NormalizeQuery(typed);
  try {
    if (!query.empty())
      SearchAllPages(book, query, [&](const PageMatch& m) { seen.push_back(m.name + "|" + m.caption); }, {},
                     cache);
    seen.push_back("done");
  } catch (const archive::EZDecompressionError& error) {
    seen.push_back(std::string("error: ") + error.what());
  }
  return seen;
}

// Pages of words in both cases and several scripts, digits, markup and
// character references, with a few words that stand on one page only, one
// page whose word is too long to list, and one in a legacy code page.
Pages RandomPages(std::mt19937& random) {
  static const char* const kWords[] = {"the",  "The",   "of",     "Book",  "page", "pages", "index", "x",
                                       "a1",   "2024",  "\u00c9t\u00e9", "caf\u00e9", "CAF\u00c9", "na\u00efve",
                                       "\u041f\u0430\u043a\u0435\u0442", "\u043f\u0430\u043a\u0435\u0442",
                                       "\u03a3\u039f\u03a6\u0399\u0391", "\u691c\u7d22", "caf&eacute;",
                                       "title", "TITLE", "amp",   "e",     "ee",   "re-read"};
  static const char* const kBetween[] = {" ", " ", " ", ", ", ". ", "<b>", "</b>", "&amp;", "-", "\r\n", "\t",
                                         "  ", "/", "<p>", "<span class=\"x\">", "&nbsp;", "&lt;", "<!-- c -->"};
  Pages pages;
  for (int n = 0; n < 30; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "P%02d.%s", n, n % 7 == 3 ? "TXT" : n % 11 == 5 ? "JPG" : "HTM");
    std::string text = n % 4 == 0 ? "" : "<title>Page " + std::to_string(n) + " &amp; Title</title>";
    size_t count = 5 + random() % 120;
    for (size_t i = 0; i < count; ++i) {
      text += kWords[random() % std::size(kWords)];
      text += kBetween[random() % std::size(kBetween)];
    }
    if (n % 5 == 1) text += " only" + std::to_string(n) + "here ";
    if (n == 17) text += std::string(kMaxWordLength + 1, 'q') + " tail";
    if (n == 22) text += " caf\xe9 legacy";  // windows-1252
    pages.emplace_back(name, text);
  }
  return pages;
}

// Queries as readers type them and as they should not: pieces of pages cut
// anywhere (across words and markup), in another case, words alone and
// with what stands around them, punctuation only, bytes above 0x7F, long
// runs of words, blanks and nothing.
std::vector<std::string> RandomQueries(const Pages& pages, std::mt19937& random) {
  std::vector<std::string> queries = {"",     "   ",  "\t",   "the",    "THE",  "the ", " of the",
                                      "e",    "ee",   "x",    "<b>",    ", ",   "&amp;", "&", "<",
                                      "\u00e9", "caf\u00e9", "\u00c9T\u00c9", "na\u00efve page", "only6here",
                                      "only6", "6here", "nowhere", "qqqq", "q tail", "re-read",
                                      "title>", "page 1", "1 & title", "\u041f\u0410\u041a\u0415\u0422",
                                      "\u03c3\u03bf\u03c6\u03b9\u03b1", "\u7d22", "caf\u00e9 legacy", "legacy"};
  for (int i = 0; i < 300; ++i) {
    const std::string& text = pages[random() % pages.size()].second;
    if (text.empty()) continue;
    size_t at = random() % text.size();
    size_t length = 1 + random() % (i % 10 == 0 ? 300 : 12);
    std::string piece = text.substr(at, length);
    if (random() % 3 == 0) piece = text::UpperCaseAscii(piece);
    queries.push_back(piece);
  }
  return queries;
}

TEST(SearchIndex, IndexedSearchFindsExactlyWhatReadingEveryPageFinds) {
  std::mt19937 random(16);
  size_t narrowed = 0;
  for (int round = 0; round < 4; ++round) {
    Pages pages = RandomPages(random);
    auto plain = archive::BookImage::FromBytes(PlainBook(pages));
    for (uint64_t group_size : {1, 4}) {
      auto indexed = archive::BookImage::FromBytes(WithIndex(pages, group_size));
      std::optional<SearchIndex> index = SearchIndex::Load(indexed);
      ASSERT_TRUE(index.has_value());
      PageSearchCache cache;
      for (const std::string& query : RandomQueries(pages, random)) {
        std::vector<std::string> expected = Outcome(plain, query);
        EXPECT_EQ(Outcome(indexed, query), expected) << "query \"" << query << "\", groups of " << group_size;
        EXPECT_EQ(Outcome(indexed, query, &cache), expected) << "query \"" << query << "\", with a cache";
        std::string normal = SearchTextQuery(query);
        if (auto may_hold = index->PagesThatMayHold(normal); may_hold && normal.size() > 1)
          narrowed += static_cast<size_t>(std::count(may_hold->begin(), may_hold->end(), false) > 0);
      }
    }
  }
  // Not a vacuous pass: the index did rule pages out for many queries.
  EXPECT_GT(narrowed, 500u);
}

TEST(SearchIndex, NarrowsToThePagesWithTheWordsAndReadsWhatItCannotNarrow) {
  Pages pages = {{"A.HTM", "alpha beta, gamma"},
                 {"B.HTM", "Beta-Gamma delta"},
                 {"C.TXT", "alphabet soup; gamma"},
                 {"D.HTM", std::string(kMaxWordLength + 1, 'w') + " beta"}};
  auto index = SearchIndex::Parse(IndexBytes(pages, 1));
  ASSERT_TRUE(index.has_value());
  auto may_hold = [&](std::string_view query) { return index->PagesThatMayHold(query); };
  using Set = std::vector<bool>;
  // D's words are not listed: it is always read.
  EXPECT_EQ(may_hold("beta"), (Set{true, true, false, true}));       // inside a word
  EXPECT_EQ(may_hold("bet"), (Set{true, true, true, true}));         // "alphabet" too
  EXPECT_EQ(may_hold("beta gamma"), (Set{true, true, false, true}));  // a word ending "beta", one beginning "gamma"
  EXPECT_EQ(may_hold("t soup"), (Set{false, false, true, true}));     // a word ending "t": only "alphabet"
  EXPECT_EQ(may_hold("gamma delta"), (Set{false, true, false, true}));
  EXPECT_EQ(may_hold("-gamma"), (Set{true, true, true, true}));      // begins "gamma"
  EXPECT_EQ(may_hold("zeta"), (Set{false, false, false, true}));
  EXPECT_EQ(may_hold(", "), std::nullopt);  // no word byte: cannot narrow
}

// A book whose index is missing, cut short, damaged or stale is searched
// as if it had none; so is every page the index does not describe as the
// book holds it, a damaged page included, which still ends the search
// with zlib's message at the same place.
TEST(SearchIndex, DamagedOrStaleIndexesFallBackToReadingThePages) {
  Pages pages = {{"1.HTM", "<title>One</title>needle in the first"},
                 {"2.HTM", "the second has none"},
                 {"3.HTM", "<title>Three</title>a needle again"},
                 {"4.TXT", "plain needle text"}};
  std::string plain = PlainBook(pages);
  std::string good = IndexBytes(pages, 1);
  auto stored = [](std::string_view bytes) { return archive::StoredPayload(bytes, archive::kSearchIndexEntry); };
  std::string payload = stored(good);

  std::string flipped = good;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 1);
  auto versioned = [](std::string bytes, char version) {
    bytes[4] = version;
    uint32_t crc = archive::Crc32(std::string_view(bytes).substr(0, bytes.size() - 4));
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
    return bytes;
  };
  std::string other_version = versioned(good, 3);
  // A version-1 index listed the words of the markup, not of the text: one
  // that lists no word at all for pages it otherwise describes rightly
  // would hide every page, were it trusted.
  SearchIndexBuilder wordless;
  for (const auto& [name, text] : pages) wordless.AddPage(name, "", archive::StoredPayload(text, name));
  std::string version_one = versioned(wordless.Encode(1), 1);
  ASSERT_TRUE(SearchIndex::Parse(versioned(version_one, 2)).has_value());
  // Indexed before "2.HTM" gained the word.
  Pages edited = pages;
  edited[1].second = "the second has a needle now";
  std::string damaged_payload = payload;
  damaged_payload[damaged_payload.size() / 2] = static_cast<char>(damaged_payload[damaged_payload.size() / 2] ^ 0x10);
  std::string damaged_page = testing::FakeViewer() + testing::Entry("1.HTM", pages[0].second) +
                             testing::RawEntry("2.HTM", "\x78\x9c\xff\xff") + testing::Entry("3.HTM", pages[2].second);

  const struct {
    const char* what;
    std::string plain;
    std::string indexed;
  } cases[] = {
      {"no index", plain, plain},
      {"cut short", plain, WithIndexEntry(plain, payload.substr(0, payload.size() / 2))},
      {"damaged entry", plain, WithIndexEntry(plain, damaged_payload)},
      {"empty entry", plain, WithIndexEntry(plain, stored(""))},
      {"checksum wrong", plain, WithIndexEntry(plain, stored(flipped))},
      {"other format", plain, WithIndexEntry(plain, stored(other_version))},
      {"version 1", plain, WithIndexEntry(plain, stored(version_one))},
      {"stale page", PlainBook(edited), WithIndexEntry(PlainBook(edited), payload)},
      {"damaged page", damaged_page, WithIndexEntry(damaged_page, payload)},
  };
  for (const auto& c : cases) {
    auto plain_book = archive::BookImage::FromBytes(c.plain);
    auto indexed_book = archive::BookImage::FromBytes(c.indexed);
    for (const char* query : {"needle", "second", "none", "the"})
      EXPECT_EQ(Outcome(indexed_book, query), Outcome(plain_book, query)) << c.what << ": " << query;
  }
  auto stale = archive::BookImage::FromBytes(WithIndexEntry(PlainBook(edited), payload));
  EXPECT_EQ(Outcome(stale, "needle")[1], "2.HTM|2.HTM");
}

// A page whose text the book's inflate limit refuses must still be read,
// so that the search fails on it as it would without the index.
TEST(SearchIndex, PagePastTheInflateLimitIsStillRead) {
  Pages pages = {{"1.HTM", "small needle"}, {"2.HTM", std::string(4000, 'x') + " big"}};
  auto plain = archive::BookImage::FromBytes(PlainBook(pages));
  auto indexed = archive::BookImage::FromBytes(WithIndex(pages, 1));
  plain.set_inflate_limit(1000);
  indexed.set_inflate_limit(1000);
  EXPECT_EQ(Outcome(indexed, "needle"), Outcome(plain, "needle"));
  EXPECT_EQ(Outcome(indexed, "needle").back(), "error: insufficient memory");
}

// Forged indexes that are not as the writer lays them out, or that do not
// fit their book: each is refused whole, and the search finds what reading
// every page finds. One that fits answers as a sound one would.
TEST(SearchIndex, ForgedIndexesThatDoNotFitTheirBookAreRefused) {
  Pages pages = {{"A.HTM", "<title>A</title>alpha needle"}, {"B.HTM", "beta a"}, {"C.TXT", "gamma alpha"}};
  const std::string plain = PlainBook(pages);
  auto record = [&](size_t n) {
    const auto& [name, text] = pages[n];
    return testing::IndexPageRecord(name, archive::StoredPayload(text, name), text.size());
  };
  const std::string records = record(0) + record(1) + record(2);
  // The words of the pages, each with the groups that hold it.
  const std::string dictionary("\0a\0alpha\0beta\0gamma\0needle\0", 27);
  const std::string lists("\x08\x00\x00" "\x08\x00\x01" "\x04\x01" "\x04\x02" "\x04\x00", 12);
  // The same as the groups each word lacks ("a", "alpha", "needle") and as
  // bits ("beta", "gamma").
  const std::string_view kinds_two_and_one("\x06\x02" "\x06\x01" "\x05\x02" "\x05\x04" "\x0a\x01\x00", 11);
  auto layout = [&](uint64_t page_count, std::string page_records, uint64_t word_count, std::string words,
                    std::string word_lists) {
    return testing::LayOutIndex({.page_count = page_count,
                                 .pages = std::move(page_records),
                                 .word_count = word_count,
                                 .dictionary = std::move(words),
                                 .lists = std::move(word_lists)});
  };
  const struct {
    const char* what;
    std::string index;
    bool used;
  } cases[] = {
      {"as written", layout(3, records, 5, dictionary, lists), true},
      {"lists of the other kinds", layout(3, records, 5, dictionary, std::string(kinds_two_and_one)), true},
      {"an empty word", layout(3, records, 6, std::string("\0", 1) + dictionary, std::string(1, '\0') + lists),
       false},
      {"words out of order", layout(3, records, 2, std::string("\0beta\0alpha\0", 12), std::string("\x04\x01\x04\x00", 4)),
       false},
      {"a word twice", layout(3, records, 2, std::string("\0alpha\0alpha\0", 13), std::string("\x04\x00\x04\x02", 4)),
       false},
      {"a group out of range", layout(3, records, 5, dictionary, std::string("\x04\x03") + lists.substr(3)), false},
      {"more groups than there are", layout(3, records, 5, dictionary, std::string("\x10\x00\x00\x00\x00", 5) + lists.substr(3)),
       false},
      {"more pages than the book", layout(4, records + testing::IndexPageRecord("D.HTM"), 5, dictionary, lists),
       false},
      {"one page twice", layout(3, record(0) + record(1) + record(0), 5, dictionary, lists), false},
  };
  auto plain_book = archive::BookImage::FromBytes(plain);
  for (const auto& c : cases) {
    auto indexed = archive::BookImage::FromBytes(
        WithIndexEntry(plain, archive::StoredPayload(c.index, archive::kSearchIndexEntry)));
    EXPECT_EQ(SearchIndex::Load(indexed).has_value(), c.used) << c.what;
    for (const char* query : {"needle", "a", "alpha", "beta", "gamma alpha", "zeta"})
      EXPECT_EQ(Outcome(indexed, query), Outcome(plain_book, query)) << c.what << ": " << query;
  }
  auto used = SearchIndex::Parse(layout(3, records, 5, dictionary, std::string(kinds_two_and_one)));
  ASSERT_TRUE(used.has_value());
  EXPECT_EQ(used->PagesThatMayHold("alpha"), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(used->PagesThatMayHold("a"), (std::vector<bool>{true, true, true}));
  // Words beginning "a": "a" lacks C, "alpha" lacks B, so together every page.
  EXPECT_EQ(used->PagesThatMayHold("-a"), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(used->PagesThatMayHold("-alpha"), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(used->PagesThatMayHold("zeta"), (std::vector<bool>{false, false, false}));
}

// A million pages in groups of one, and words that each lack only the
// first group, in lists naming that group: a search costs each list, not
// each list times the groups.
TEST(SearchIndex, WordsLackingAFewGroupsCostTheirListsNotAllGroups) {
  constexpr uint64_t kPages = 1'000'000;
  auto index = SearchIndex::Parse(testing::GroupsWithoutIndex(kPages, 300'000, true));
  ASSERT_TRUE(index.has_value());
  for (const char* query : {"a", "a00000007", "00 a000"}) {
    std::optional<std::vector<bool>> may_hold = index->PagesThatMayHold(query);
    ASSERT_TRUE(may_hold.has_value()) << query;
    EXPECT_FALSE(may_hold->front()) << query;
    EXPECT_EQ(static_cast<uint64_t>(std::count(may_hold->begin(), may_hold->end(), true)), kPages - 1) << query;
  }
  EXPECT_EQ(index->PagesThatMayHold("b"), std::vector<bool>(kPages, false));
}

}  // namespace
}  // namespace onebook::search

namespace onebook::archive {
namespace {

// A stand-in viewer large enough that an index of a few small pages stays
// within a tenth of the book.
std::string LargeViewer() { return testing::FakeViewer() + std::string(64 << 10, 'v'); }

using testing::PendingEntries;

TEST(SearchIndexWriter, ClosesTheBookWithTheIndexWithinATenthOfItsSize) {
  testing::TemporaryFolder folder;
  std::string path = folder.path() + "/book";
  search::SearchIndexWriter index;
  WriteBook(LargeViewer(), PendingEntries({{"B.HTM", "<title>B</title>beta"}, {"A.TXT", "alpha"}, {"C.JPG", "beta"},
                                           {"XSE1.MRVC", "[cSettings]"}}),
            path, 0644, {}, &index);
  BookImage book = BookImage::Open(path);
  EXPECT_EQ(book.EntryScan(), (std::vector<std::string>{"A.TXT", "B.HTM", "C.JPG", "XSE1.MRVC", "XIDX.MRVC"}));
  EXPECT_EQ(index.group_size(), 1u);
  PayloadLocation location = book.LocateEntry(kSearchIndexEntry);
  uint64_t before = location.begin - EntryHead(kSearchIndexEntry).size();
  EXPECT_LE(book.bytes().size() - before, before / 10);
  auto loaded = search::SearchIndex::Load(book);
  ASSERT_TRUE(loaded.has_value());
  ASSERT_EQ(loaded->pages().size(), 2u);  // the pages only, in archive order
  EXPECT_EQ(loaded->pages()[0].name, "A.TXT");
  EXPECT_EQ(loaded->PagesThatMayHold("beta"), (std::vector<bool>{false, true}));
}

TEST(SearchIndexWriter, GroupsPagesOrLeavesTheIndexOutWhenItWouldNotFit) {
  // Every page a word of its own: listing each word's page costs more than
  // a tenth of a book with a small viewer.
  std::vector<std::pair<std::string, std::string>> pages;
  std::mt19937 random(3);
  for (int n = 0; n < 300; ++n) {
    std::string text;
    for (int w = 0; w < 40; ++w) text += std::to_string(random() % 1000) + " ";
    pages.emplace_back("P" + std::to_string(1000 + n) + ".HTM", text);
  }
  for (size_t padding : {size_t{40} << 10, size_t{0}}) {
    testing::TemporaryFolder folder;
    search::SearchIndexWriter index;
    WriteBook(testing::FakeViewer() + std::string(padding, 'v'), PendingEntries(pages), folder.path() + "/book", 0644,
              {}, &index);
    BookImage book = BookImage::Open(folder.path() + "/book");
    std::optional<search::SearchIndex> loaded = search::SearchIndex::Load(book);
    if (padding != 0) {
      ASSERT_TRUE(loaded.has_value());
      EXPECT_GT(index.group_size(), 1u);
      EXPECT_EQ(loaded->group_size(), index.group_size());
    } else {
      EXPECT_EQ(index.group_size(), 0u);
      EXPECT_FALSE(loaded.has_value());
      EXPECT_EQ(book.EntryScan().back(), "P1299.HTM");
    }
  }
}

// An entry whose name begins with the index's would be found in its place:
// the book is then written without the index, and still reads back whole.
TEST(SearchIndexWriter, LeavesTheIndexOutWhenAnEntryNameBeginsWithItsName) {
  testing::TemporaryFolder folder;
  search::SearchIndexWriter index;
  WriteBook(LargeViewer(), PendingEntries({{"A.HTM", "alpha"}, {"XIDX.MRVC.HTM", "page"}}), folder.path() + "/book",
            0644, {}, &index);
  BookImage book = BookImage::Open(folder.path() + "/book");
  EXPECT_EQ(book.EntryScan(), (std::vector<std::string>{"A.HTM", "XIDX.MRVC.HTM"}));
  EXPECT_EQ(book.FindEntry("XIDX.MRVC.HTM"), "page");
}

}  // namespace
}  // namespace onebook::archive
