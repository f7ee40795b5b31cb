#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/hit_context.h"
#include "search/page_search.h"
#include "search/search_text_reader.h"
#include "tests/support/test_support.h"

namespace onebook::search {
namespace {

struct Read {
  std::string readable;
  std::string folded;
  bool operator==(const Read&) const = default;
};

// `page` fed in the pieces `cuts` makes, checking on the way that the text
// so far is always the start of the text of the whole.
Read ReadInPieces(std::string_view page, bool markup, const std::vector<size_t>& cuts, const Read* whole) {
  SearchTextReader reader(markup);
  size_t from = 0;
  for (size_t cut : cuts) {
    reader.Append(page.substr(from, cut - from));
    from = cut;
    if (whole != nullptr) {
      EXPECT_EQ(whole->readable.substr(0, reader.readable().size()), reader.readable()) << "cut at " << cut;
      EXPECT_EQ(whole->folded.substr(0, reader.folded().size()), reader.folded()) << "cut at " << cut;
    }
  }
  reader.Append(page.substr(from));
  reader.Finish();
  return {reader.readable(), reader.folded()};
}

TEST(SearchTextReader, PiecesGiveWhatTheWholePageGives) {
  const std::vector<std::pair<std::string, bool>> pages = {
      {"<p>Caf&eacute; &#x41;&#66 <b>bo</b>ld &am<i>p; x &#1234567; &amp</p>&", true},
      {"<head><title>T</title><script>a</script></head><p>Body</p><!-- c --><style>s</style>after", true},
      {"<head><p>a head with no end <SCRIPT>x</SCRIPT> text", true},
      {"<a href=\"x>y\">link</a> <script>if (a<b) {}</script> \xc3\x9cn\xc3\xaf" "c \xc2\xa0\xce\xa3\xce\x91 text", true},
      {"<!DOCTYPE html><?xml x?>< 3 <b title='unclosed>", true},
      {"<p>in<!-- a comment never closed", true},
      {"\xc3\x89T\xc3\xa9 \xc2\xa0 \xe2\x80\x94 &amp;\n\t\xd0\x9f\xd0\xb0\xd0\xba\x80\x80\x80\xff end ", false},
  };
  for (const auto& [page, markup] : pages) {
    SCOPED_TRACE(page);
    const Read whole = ReadInPieces(page, markup, {}, nullptr);
    std::vector<size_t> every_byte;
    for (size_t cut = 1; cut < page.size(); ++cut) {
      EXPECT_EQ(ReadInPieces(page, markup, {cut}, &whole), whole) << "cut at " << cut;
      every_byte.push_back(cut);
    }
    EXPECT_EQ(ReadInPieces(page, markup, every_byte, &whole), whole);
  }
}

// A search reads a long page a piece at a time and stops after its first
// hit: a hit, or a tag inside it, across the end of a piece is found, with
// the same words around it as the whole page gives.
TEST(SearchTextReader, SearchFindsAHitAcrossThePiecesOfAPage) {
  std::vector<std::pair<std::string, std::string>> pages;
  std::string words;
  while (words.size() < 5000) words += "filler word " + std::to_string(words.size()) + " ";
  for (size_t at : {4080, 4088, 4090, 4092, 4094, 4095, 4096, 4097, 8190, 12286}) {
    std::string page = "<title>Long</title><p>";
    page += words.substr(0, at - page.size());
    page += "nee<b class=\"x\">dl</b>e " + words + "</p>";
    pages.emplace_back("P" + std::to_string(at) + ".HTM", page);
  }
  auto book = archive::BookImage::FromBytes(testing::Book(pages));
  std::vector<PageMatch> matches;
  SearchAllPages(book, "needle", [&](const PageMatch& match) { matches.push_back(match); });
  ASSERT_EQ(matches.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto& [name, page] = pages[i];
    const HitContext expected = TextAroundFirstHit(ReadableText(page, name), "needle");
    EXPECT_EQ(matches[i].name, name);
    EXPECT_EQ(matches[i].caption, "Long");
    EXPECT_EQ(matches[i].snippet.before + "[" + matches[i].snippet.hit + "]" + matches[i].snippet.after,
              expected.before + "[" + expected.hit + "]" + expected.after);
    EXPECT_EQ(matches[i].snippet.hit, "needle");
  }
}

}  // namespace
}  // namespace onebook::search
