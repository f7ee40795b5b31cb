#include <gtest/gtest.h>

#include <random>

#include "search/page_search.h"
#include "search/query_finder.h"
#include "tests/support/test_support.h"
#include "text/ascii.h"

namespace onebook::search {
namespace {

using testing::Book;

std::vector<PageMatch> Search(const archive::BookImage& book, std::string_view typed) {
  std::vector<PageMatch> matches;
  std::string query = NormalizeQuery(typed);
  if (!query.empty()) SearchAllPages(book, query, [&](const PageMatch& m) { matches.push_back(m); });
  return matches;
}

std::vector<std::string> Names(const std::vector<PageMatch>& matches) {
  std::vector<std::string> names;
  for (const auto& m : matches) names.push_back(m.name);
  return names;
}

TEST(PageSearch, QueryIsLoweredInAsciiOnlyAndTrimmed) {
  EXPECT_EQ(NormalizeQuery("  Book\t\r\n"), "book");
  EXPECT_EQ(NormalizeQuery("\xc9T\xc9"), "\xc9t\xc9");
  EXPECT_EQ(NormalizeQuery(" \t "), "");
  EXPECT_EQ(NormalizeQuery("two  words"), "two  words");
}

TEST(PageSearch, OnlyPageEntriesAreSearchedInArchiveOrder) {
  auto book = archive::BookImage::FromBytes(Book({
      {"XSE1.MRVC", "[cSettings] needle"},
      {"1.HTM", "no title here, just a Needle"},
      {"2.HTM", "<title>Second</title>needle"},
      {"2.HTM2.JPG", "needle in a picture"},
      {"A.GIF", "needle"},
      {"DIR\\X.HTML", "<TITLE> Upper </TITLE> NEEDLE"},
      {"DIR.HTM\\NOEXT", "needle"},
      {"NOTES.TXT", "needle"},
      {"low.htm", "needle"},  // found by the scan, but the lookup upper-cases it
      {"OEBPS/CH1.XHTML", "<?xml version=\"1.0\"?><html><head><title>Ch 1</title></head>needle</html>"},
      {"CH2.XHT", "needle"},
      {"CH3.XHTM", "needle"},
  }));
  auto matches = Search(book, "NeEdLe");
  EXPECT_EQ(Names(matches), (std::vector<std::string>{"1.HTM", "2.HTM", "DIR\\X.HTML", "NOTES.TXT",
                                                      "OEBPS/CH1.XHTML", "CH2.XHT"}));
  EXPECT_EQ(matches[0].caption, "1.HTM");
  EXPECT_EQ(matches[1].caption, "Second");
  EXPECT_EQ(matches[2].caption, "Upper");
  EXPECT_EQ(matches[4].caption, "Ch 1");
}

TEST(PageSearch, ARepeatedStartMarkerIsTheSamePageAndIsSearchedOnce) {
  // The marker of one page planted again and again: each repeat would be
  // looked up, inflated and listed anew.
  std::string image = Book({{"BIG.HTM", "<title>Big</title>needle"}, {"SMALL.HTM", "needle"}});
  for (int i = 0; i < 1000; ++i) image += "#1!#BIG.HTM\xb6";
  auto book = archive::BookImage::FromBytes(image);
  EXPECT_EQ(Names(Search(book, "needle")), (std::vector<std::string>{"BIG.HTM", "SMALL.HTM"}));
}

TEST(PageSearch, MatchesTheSourceByteForByteApartFromAsciiCase) {
  auto book = archive::BookImage::FromBytes(Book({
      {"1.HTM", "<title>t</title>caf&eacute; two  words"},
      {"2.HTM", "<title>t</title>caf\xc9 two words"},
  }));
  EXPECT_TRUE(Search(book, "caf\xe9").empty());  // no decoding, no case folding past A-Z
  EXPECT_EQ(Names(Search(book, "CAF\xc9")), (std::vector<std::string>{"2.HTM"}));
  EXPECT_EQ(Names(Search(book, "two  words")), (std::vector<std::string>{"1.HTM"}));
  EXPECT_EQ(Names(Search(book, "title")), (std::vector<std::string>{"1.HTM", "2.HTM"}));
  EXPECT_TRUE(Search(book, "   ").empty());
}

TEST(PageSearch, CaptionRules) {
  struct Case {
    const char* page;
    const char* caption;
  } cases[] = {
      {"<html><TITLE>  Mixed Case \r\n</TiTlE>", "Mixed Case"},
      {"<title>A &amp;\nB</title>", "A &amp;\nB"},
      {"no closing tag <title>x", "P.HTM"},
      {"abcdefghij</title>", "ghij"},  // no "<title>": from the 7th byte on
      {"abc</title>", ""},
      {"<title></title>", ""},
      {"</title><title>late", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PageCaption(c.page, "P.HTM"), c.caption) << c.page;
}

// The finder reads sixteen bytes at a time: random texts of every length
// around that step, from a small alphabet of both cases, punctuation and
// bytes above 0x7F, must give the position a lower-cased copy gives.
TEST(QueryFinder, FindsWhatALowerCasedCopyHolds) {
  std::mt19937 random(7);
  const std::string alphabet = "aAbB<>\xc9\xe9 ";
  auto draw = [&](size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string page = draw(random() % 70);
    std::string query = draw(1 + random() % 5);
    size_t expected = text::LowerCaseAscii(page).find(query);
    EXPECT_EQ(QueryFinder(query).Find(page), expected) << "page \"" << page << "\" query \"" << query << '"';
  }
  EXPECT_EQ(QueryFinder("").Find("abc"), 0u);
  EXPECT_EQ(QueryFinder("abc").Find("ab"), QueryFinder::npos);
}

TEST(PageSearch, DamagedEntryEndsSearchAfterEarlierMatches) {
  std::string image = Book({{"1.HTM", "needle"}}) + testing::RawEntry("2.HTM", "\x78\x9c\xff\xff") +
                      testing::Entry("3.HTM", "needle");
  auto book = archive::BookImage::FromBytes(image);
  std::vector<std::string> seen;
  try {
    SearchAllPages(book, "needle", [&](const PageMatch& m) { seen.push_back(m.name); });
    ADD_FAILURE() << "no error";
  } catch (const archive::EZDecompressionError& error) {
    EXPECT_STREQ(error.what(), "data error");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1.HTM"}));
}

}  // namespace
}  // namespace onebook::search

namespace onebook::search {
namespace {

// A cache must never change what a search finds, only how fast.
TEST(PageSearchCache, RepeatedSearchesFindTheSameAsFreshOnes) {
  std::string image = testing::Book({
      {"1.HTM", "<title>One</title>the quick brown fox"},
      {"2.HTM", "<TITLE>Two</TITLE>a lazy dog and a Quick cat"},
      {"3.TXT", "notes: quick"},
      {"4.HTM", std::string(5000, 'x') + "needle at the end"},
  }) + testing::RawEntry("5.HTM", "\x78\x9c\xff\xff") + testing::Entry("6.HTM", "quick after damage");
  auto book = archive::BookImage::FromBytes(image);
  auto run = [&](std::string_view query, PageSearchCache* cache) {
    std::vector<std::string> seen;
    std::string error;
    try {
      SearchAllPages(book, query, [&](const PageMatch& m) { seen.push_back(m.name + "|" + m.caption); }, {}, cache);
    } catch (const archive::EZDecompressionError& e) {
      error = e.what();
    }
    seen.push_back("error:" + error);
    return seen;
  };
  for (size_t budget : {size_t{0}, size_t{100}, PageSearchCache::kDefaultTextBudget}) {
    PageSearchCache cache(budget);
    for (const char* query : {"quick", "needle", "qu", "absent words", "x", "quick", "needle"})
      EXPECT_EQ(run(query, &cache), run(query, nullptr)) << query << " budget " << budget;
    EXPECT_LE(cache.text_bytes(), budget);
  }
}

}  // namespace
}  // namespace onebook::search
