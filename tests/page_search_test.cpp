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

std::vector<PageMatch> RawSearch(const archive::BookImage& book, std::string_view typed) {
  std::vector<PageMatch> matches;
  SearchAllPages(book, NormalizeQuery(typed), [&](const PageMatch& m) { matches.push_back(m); }, {}, nullptr,
                 SearchMode::kRaw);
  return matches;
}

// The raw search, kept for scripts: the page's bytes as stored, A-Z in
// either case, in archive order.
TEST(PageSearch, RawSearchMatchesTheSourceByteForByteApartFromAsciiCase) {
  auto book = archive::BookImage::FromBytes(Book({
      {"1.HTM", "<title>t</title>caf&eacute; two  words"},
      {"2.HTM", "<title>Needle</title>caf\xc9 two words"},
      {"3.HTM", "needle"},
  }));
  EXPECT_TRUE(RawSearch(book, "caf\xe9").empty());  // no decoding, no case folding past A-Z
  EXPECT_EQ(Names(RawSearch(book, "CAF\xc9")), (std::vector<std::string>{"2.HTM"}));
  EXPECT_EQ(Names(RawSearch(book, "two  words")), (std::vector<std::string>{"1.HTM"}));
  EXPECT_EQ(Names(RawSearch(book, "title")), (std::vector<std::string>{"1.HTM", "2.HTM"}));
  EXPECT_TRUE(RawSearch(book, "   ").empty());
  auto matches = RawSearch(book, "needle");
  EXPECT_EQ(Names(matches), (std::vector<std::string>{"2.HTM", "3.HTM"}));  // archive order, not ranked
  EXPECT_FALSE(matches[0].title_hit);
  EXPECT_TRUE(matches[0].snippet.after.empty());
}

// The text search reads what the reader sees: the same pages in the other
// case, none for markup. (Text extraction itself: page_text_test.cpp.)
TEST(PageSearch, TextSearchFindsWhatTheReaderSees) {
  auto book = archive::BookImage::FromBytes(Book({
      {"XSE1.MRVC", "[cInfo]\r\ntitle=\xca\xed\xe8\xe3\xe0 \xee \xea\xed\xe8\xe3\xe0\xf5\r\n"},  // windows-1251
      {"1.HTM", "<title>t</title><p class=\"div\">caf&eacute; two  words; a &lt;= b</p>"},
      {"2.HTM", "<title>t</title><p>Class <span>asyncio</span>.<code>TaskGroup</code></p>"},
      {"3.HTM", "<title>t</title><p>\xcf\xe0\xea\xe5\xf2 \xcf\xc0\xca\xc5\xd2</p>"},  // windows-1251
      {"4.HTM", "<title>t</title><p>\u041f\u0430\u043a\u0435\u0442</p><script>needle</script>"},
      {"5.TXT", "plain <b>text</b> &amp;"},
  }));
  struct Case {
    const char* query;
    std::vector<std::string> pages;
  } cases[] = {
      {"CAF\u00c9", {"1.HTM"}},
      {"two words", {"1.HTM"}},
      {"a <= b", {"1.HTM"}},
      {"div", {}},
      {"title", {}},
      {"needle", {}},
      {"class asyncio.TaskGroup", {"2.HTM"}},
      {"\u043f\u0430\u043a\u0435\u0442", {"3.HTM", "4.HTM"}},
      {"\u041f\u0410\u041a\u0415\u0422", {"3.HTM", "4.HTM"}},
      {"<b>text</b> &amp;", {"5.TXT"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(Search(book, c.query)), c.pages) << c.query;
}

// Pages whose title holds the query come first, each group in archive
// order, and each match carries the words around its first hit.
TEST(PageSearch, TitleHitsComeFirstWithTheWordsAroundEachHit) {
  auto book = archive::BookImage::FromBytes(Book({
      {"1.HTM", "<title>Intro</title><p>the vector &amp; the list</p>"},
      {"2.HTM", "<title>vector&lt; _Tp &gt; Class</title><p>A dynamic array.</p>"},
      {"3.HTM", "<p>Vectors</p>"},
      {"4.HTM", "<title>Vector types</title><p>See the VECTOR page</p>"},
  }));
  std::vector<PageMatch> matches = Search(book, "Vector");
  EXPECT_EQ(Names(matches), (std::vector<std::string>{"1.HTM", "2.HTM", "3.HTM", "4.HTM"}));
  RankMatches(matches);
  EXPECT_EQ(Names(matches), (std::vector<std::string>{"2.HTM", "4.HTM", "1.HTM", "3.HTM"}));
  EXPECT_EQ(matches[0].snippet.hit, "");  // the title only: the text's start
  EXPECT_EQ(matches[0].snippet.after, "A dynamic array.");
  EXPECT_EQ(matches[1].snippet.before + "[" + matches[1].snippet.hit + "]" + matches[1].snippet.after,
            "See the [VECTOR] page");
  EXPECT_EQ(matches[2].snippet.hit, "vector");
  EXPECT_EQ(Names(Search(book, "vector< _tp")), (std::vector<std::string>{"2.HTM"}));

  // Streamed: each match at its ranked place among those listed so far.
  std::vector<std::string> listed;
  size_t title_hits = 0;
  for (const PageMatch& match : Search(book, "vector")) {
    listed.insert(listed.begin() + static_cast<std::ptrdiff_t>(RankedPosition(title_hits, listed.size(), match.title_hit)),
                  match.name);
    title_hits += match.title_hit ? 1 : 0;
  }
  EXPECT_EQ(listed, Names(matches));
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
      SearchAllPages(book, query, [&](const PageMatch& m) {
        seen.push_back(m.name + "|" + m.caption + "|" + m.snippet.before + m.snippet.hit + m.snippet.after);
      }, {}, cache);
    } catch (const archive::EZDecompressionError& e) {
      error = e.what();
    }
    seen.push_back("error:" + error);
    return seen;
  };
  for (size_t budget : {size_t{0}, size_t{100}, PageSearchCache::kDefaultTextBudget}) {
    PageSearchCache cache(budget);
    for (const char* query : {"quick", "needle", "qu", "absent words", "x", "quick", "two", "needle"})
      EXPECT_EQ(run(query, &cache), run(query, nullptr)) << query << " budget " << budget;
    EXPECT_LE(cache.text_bytes(), budget);
  }
}

// Pages learnt ahead of any search, a few at a time, leave the results as
// they were, and learning stops where a page is damaged.
TEST(PageSearchCache, PagesLearntAheadFindTheSameAndStopAtDamage) {
  std::string good = testing::Book({
      {"1.HTM", "<title>One</title>the quick brown fox"},
      {"2.HTM", "<TITLE>Two</TITLE>a lazy dog and a Quick cat"},
      {"3.TXT", "notes: quick"},
      {"4.GIF", "quick, but a picture"},
  });
  auto book = archive::BookImage::FromBytes(good);
  auto found = [&](std::string_view query, PageSearchCache* cache) {
    std::vector<std::string> seen;
    SearchAllPages(book, query, [&](const PageMatch& m) { seen.push_back(m.name + "|" + m.snippet.after); }, {},
                   cache);
    return seen;
  };
  PageSearchCache cache;
  int turns = 0;
  int pages_read = 0;
  for (bool done = false; !done; ++turns) {
    int allowed = 1;  // one page a turn
    done = LearnPages(book, cache, [&] { return allowed-- > 0 && ++pages_read; });
  }
  EXPECT_EQ(pages_read, 3);  // the picture is no page to search
  EXPECT_EQ(turns, 3);       // the turn that reads the last page says all are learnt
  EXPECT_GT(cache.text_bytes(), 0u);
  for (const char* query : {"quick", "two", "absent"}) EXPECT_EQ(found(query, &cache), found(query, nullptr)) << query;

  auto damaged = archive::BookImage::FromBytes(good + testing::RawEntry("5.HTM", "\x78\x9c\xff\xff"));
  PageSearchCache damaged_cache;
  EXPECT_THROW(LearnPages(damaged, damaged_cache, [] { return true; }), archive::EZDecompressionError);
}

}  // namespace
}  // namespace onebook::search
