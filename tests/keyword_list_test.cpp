/*
 * Checks how a keyword list is written, read back and narrowed by what a reader types.
 * EncodeKeywords turns keywords into lines of tab-separated fields, KeywordList::Parse reads them,
 * and Narrow gives numbers that index into keywords(). The last test takes the list from a whole
 * book instead, either from its keyword entry or from its pages.
 */
#include "search/keyword_list.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace onebook::search {
namespace {

// Keeps the order Narrow gives and writes a nested keyword as "parent > text", so one comparison
// covers order, text and parent.
std::vector<std::string> Shown(const KeywordList& list, std::string_view typed) {
  std::vector<std::string> shown;
  for (size_t number : list.Narrow(typed)) {
    const Keyword& keyword = list.keywords()[number];
    shown.push_back((keyword.parent.empty() ? "" : keyword.parent + " > ") + keyword.text);
  }
  return shown;
}

// What onebook build writes is what the viewer reads: nesting, several
// topics, values that would break a line, keywords without a topic.
TEST(KeywordList, TheEntryKeepsNestingAndTopics) {
  std::vector<Keyword> written = {
      {0, "Vector", {}, {{"std::vector", "a.htm"}, {"", "b.htm#x"}}},
      {1, "push_back", {}, {{"", "a.htm#pb"}}},
      {0, "Heading only", {}, {}},  // no topic: it heads those under it
      {1, "Under\ta heading", {}, {{"T\nitle", "c.htm"}}},
      {3, "too deep", {}, {{"", "d.htm"}}},  // lifted to where it may stand
  };
  std::string entry = EncodeKeywords(written);
  // A topic takes two fields, title and page, so an empty title leaves two tabs together, as
  // before "b.htm#x". Tabs and line breaks inside a value become blanks, since they would split a
  // field or a line. Depth 3 after depth 1 is written as 2, one below the keyword before it.
  EXPECT_EQ(entry,
            "onebook keywords 1\n0\tVector\tstd::vector\ta.htm\t\tb.htm#x\n1\tpush_back\t\ta.htm#pb\n"
            "0\tHeading only\n1\tUnder a heading\tT itle\tc.htm\n2\ttoo deep\t\td.htm\n");
  std::optional<KeywordList> list = KeywordList::Parse(entry);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->keywords().size(), 5u);
  const Keyword& vector = list->keywords()[0];
  EXPECT_EQ(vector.topics.size(), 2u);
  EXPECT_EQ(vector.topics[1].page, "b.htm#x");
  // The entry holds depths only; Parse works out the parents from them.
  EXPECT_EQ(list->keywords()[1].parent, "Vector");
  EXPECT_TRUE(list->keywords()[2].topics.empty());
  EXPECT_EQ(list->keywords()[3].parent, "Heading only");
  EXPECT_EQ(list->keywords()[4].parent, "Under a heading");

  // Lines that do not read so are passed over; without the first line
  // there is no list.
  list = KeywordList::Parse("onebook keywords 1\r\n0\tok\t\tok.htm\r\nx\tbad depth\t\tp\n2\ttoo deep\t\tp\n"
                            "0\n0\todd\t\tp\textra\n\n");
  // Parse drops a line that is too deep, where EncodeKeywords lifts it. The "odd" line fails
  // because its three fields after the text do not make title and page pairs.
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(Shown(*list, ""), (std::vector<std::string>{"ok"}));
  EXPECT_FALSE(KeywordList::Parse("0\tok\t\tok.htm\n").has_value());
  EXPECT_FALSE(KeywordList::Parse("").has_value());
}

// Folding covers Cyrillic as well as ASCII, and blanks before the typed text do not count.
// "Vector< _Tp >" comes before "VECTORS" because "<" sorts before "s".
TEST(KeywordList, PrefixesNarrowWithLetterCaseFolded) {
  KeywordList list({
      {0, "vector", {}, {{"", "1.htm"}}},
      {0, "Vector< _Tp >", {}, {{"", "2.htm"}}},
      {0, "\u041f\u0430\u043a\u0435\u0442", {}, {{"", "3.htm"}}},
      {0, "VECTORS", {}, {{"", "4.htm"}}},
      {0, "valarray", {}, {{"", "5.htm"}}},
      {0, "\u043f\u0430\u043a\u0435\u0442\u044b", {}, {{"", "6.htm"}}},
      {0, "vector", {}, {{"", "7.htm"}}},
  });
  struct Case {
    const char* typed;
    std::vector<std::string> shown;
  } cases[] = {
      {"VEC", {"vector", "vector", "Vector< _Tp >", "VECTORS"}},
      {"  vector<", {"Vector< _Tp >"}},
      {"v", {"valarray", "vector", "vector", "Vector< _Tp >", "VECTORS"}},
      {"\u041f\u0410\u041a", {"\u041f\u0430\u043a\u0435\u0442", "\u043f\u0430\u043a\u0435\u0442\u044b"}},
      {"vectorz", {}},
      {"w", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(list, c.typed), c.shown) << c.typed;
  // Equal keywords keep their order in the list.
  std::vector<size_t> same = list.Narrow("vector");
  EXPECT_EQ(list.keywords()[same[0]].topics[0].page, "1.htm");
  EXPECT_EQ(list.keywords()[same[1]].topics[0].page, "7.htm");
  EXPECT_EQ(Shown(list, "").size(), 7u);
}

// A book without a keyword entry lists its pages by their titles.
TEST(KeywordList, WithoutTheEntryThePagesTitlesAreTheKeywords) {
  auto book = archive::BookImage::FromBytes(testing::Book({
      {"XSE1.MRVC", "[cInfo]\r\ntitle=t\r\n"},
      {"B.HTM", "<title>Beta &amp; more</title>b"},
      {"A.HTM", "no title"},
      {"PIC.GIF", "<title>not a page</title>"},
      {"N.TXT", "notes"},
  }));
  KeywordList list = KeywordList::ForBook(book, settings::BookTextEncoding());
  // A page without a title goes by its name, and the picture is left out although it holds a title
  // element.
  EXPECT_EQ(Shown(list, ""), (std::vector<std::string>{"A.HTM", "Beta & more", "N.TXT"}));
  EXPECT_EQ(list.keywords()[list.Narrow("beta")[0]].topics[0].page, "B.HTM");

  auto with_entry = archive::BookImage::FromBytes(testing::Book({
      {"B.HTM", "<title>Beta</title>b"},
      {"XKEY.MRVC", "onebook keywords 1\n0\tgamma\t\tB.HTM#g\n"},
  }));
  // With a keyword entry the titles are not used: "Beta" is absent.
  EXPECT_EQ(Shown(KeywordList::ForBook(with_entry, settings::BookTextEncoding()), ""),
            (std::vector<std::string>{"gamma"}));
}

}  // namespace
}  // namespace onebook::search
