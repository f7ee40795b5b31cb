/*
 * Pins down the two halves of text search that must agree: SearchText, which reduces a page to the
 * text that is looked in, and SearchTextQuery, which reduces typed words to the same form. Tables
 * pair inputs with exact outputs, and a last check looks a reduced query up in a reduced page. The
 * page name passed in matters too, since it decides whether markup is parsed or kept as written.
 */
#include "search/page_text.h"

#include <gtest/gtest.h>

namespace onebook::search {
namespace {

// What a search looks in, page by page: the words a reader sees, in one
// letter case, one space apart.
TEST(SearchText, IsTheTextAReaderSeesCaseFolded) {
  // Only block tags part words: a comment between "one" and "four" leaves "onefour". Reference
  // names are case-sensitive, so "&EACUTE;" stays unresolved and is merely lower-cased, while
  // "&#150;" gives an en dash, as in windows-1252. Both small sigmas fold to one letter, or a
  // word's last letter could miss.
  struct Case {
    const char* what;
    const char* page;
    const char* text;
  } cases[] = {
      {"tags and attributes", "<p class=\"Needle\" title='a > b'>Some <EM data-x=1>Words</EM></p>", "some words"},
      {"title and head", "<html><head><title>Title Word</title><meta name=x></head><body>Body</body></html>", "body"},
      {"scripts and styles", "<script>var x = '<p>Hidden</p>';</script>A<STYLE>p { color: red }</STYLE>B<script>y",
       "a b"},
      {"comments", "one<!-- two <p>three</p> -->four <!DOCTYPE html>five", "onefour five"},
      {"named references", "caf&eacute; &Eacute;T&Eacute; &lt;tag&gt; &amp; &quot;q&quot;", "caf\u00e9 \u00e9t\u00e9 <tag> & \"q\""},
      {"numeric references", "&#1055;&#x430;&#X41a;&#1077;&#x442; &#150; &#8212;", "\u043f\u0430\u043a\u0435\u0442 \u2013 \u2014"},
      {"bad references stay", "&unknown; &amp &#; &EACUTE; a & b", "&unknown; &amp &#; &eacute; a & b"},
      {"inline tags join a word", "Hel<b>lo</b> <i>w</i>or<span>ld</span>", "hello world"},
      {"block boundaries part words", "one<p>two<br>three<li>four</td><td>five<div>six</div>seven", "one two three four five six seven"},
      {"white space and no-break spaces", "  a\r\n\tb &nbsp; c&nbsp;&nbsp;d\u00a0e  ", "a b c d e"},
      {"Cyrillic case", "<p>\u041f\u0410\u041a\u0415\u0422 \u041f\u0430\u043a\u0435\u0442</p>",
       "\u043f\u0430\u043a\u0435\u0442 \u043f\u0430\u043a\u0435\u0442"},
      {"Greek case", "\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3 &Sigma;&sigmaf;", "\u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c3 \u03c3\u03c3"},
      {"accented Latin case", "\u00c9COLE \u00c0 \u0152UVRE \u0178", "\u00e9cole \u00e0 \u0153uvre \u00ff"},
      {"CJK as it stands", "<p>\u691c\u7d22\u3067\u304d\u308b</p><p>\u30da\u30fc\u30b8</p>", "\u691c\u7d22\u3067\u304d\u308b \u30da\u30fc\u30b8"},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchText(c.page, "PAGE.HTM"), c.text) << c.what;
  // A plain-text page is read as written, markup and references included.
  EXPECT_EQ(SearchText("A <B>\r\n &amp; \u0416", "NOTES.TXT"), "a <b> &amp; \u0436");
}

TEST(SearchText, QueriesTakeTheSameForm) {
  struct Case {
    const char* typed;
    const char* query;
  } cases[] = {
      {"  \u041f\u0430\u043a\u0435\u0442 ", "\u043f\u0430\u043a\u0435\u0442"},
      {"Class   asyncio.TaskGroup\t", "class asyncio.taskgroup"},
      {"a\u00a0<=\u00a0B", "a <= b"},
      {"\u00a0 ", ""},
      {"", ""},
  };
  // No-break spaces count as blanks here as well, so a query of nothing else comes out empty.
  for (const Case& c : cases) EXPECT_EQ(SearchTextQuery(c.typed), c.query) << c.typed;
  // A query in any case is found in a page in any case.
  std::string page = SearchText("<p>\u0395\u03a5\u03a1\u0395\u03a4\u0397\u03a1\u0399\u039f <b>\u03b5\u03c5\u03c1\u03b5\u03c4\u03ae\u03c1\u03b9\u03bf</b></p>", "P.HTM");
  // The query has a plain eta, so the capitalised word matches it letter for letter; the second
  // word has an accented one.
  EXPECT_NE(page.find(SearchTextQuery("\u03b5\u03c5\u03c1\u03b5\u03c4\u03b7\u03c1\u03b9\u03bf")), std::string::npos);
}

}  // namespace
}  // namespace onebook::search
