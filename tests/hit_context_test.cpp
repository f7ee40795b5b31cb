#include "search/hit_context.h"

#include <gtest/gtest.h>

#include <string>

namespace onebook::search {
namespace {

TEST(PageText, KeepsWhatTheReaderSees) {
  struct Case {
    const char* page;
    const char* text;
  } cases[] = {
      {"<html><head><title>Title</title><style>p{}</style></head><body>Body</body></html>", "Body"},
      {"<HEAD><TITLE>t</TITLE><SCRIPT>var a = '<p>x</p>';</SCRIPT></HEAD>text", "text"},
      // Without "</head>" the head's own elements still go, the rest stays.
      {"<head><title>t</title><meta charset=utf-8>Text after", "Text after"},
      {"a<!-- <p>hidden</p> -->b <!DOCTYPE html><?xml x?>c", "ab c"},
      {"in<b>line</b> <a href='x'>words</a>; bl<p>ock<br>s<td>cell", "inline words; bl ock s cell"},
      {"<img alt='a > b' src=x>after <p title=\"1>2\">x</p>", "after x"},
      {"1 < 2 and a<3 &lt;tag&gt; caf&eacute; &#8212; end<", "1 < 2 and a<3 <tag> caf\u00e9 \u2014 end<"},
      {"<script>never ended <p>text", ""},
      {"<script>x</script>a<SCRIPT>y</script>b<script>z", "a b"},
      {"<head>a<head>b", "a b"},
      {"  lines\r\n\tand   spaces  ", "lines and spaces"},
  };
  for (const Case& c : cases) EXPECT_EQ(PageText(c.page), c.text) << c.page;
  // A plain-text page is shown as written.
  EXPECT_EQ(ReadableText("a <b>  &amp;\n", "NOTES.TXT"), "a <b> &amp;");
  EXPECT_EQ(ReadableText("a <b>  &amp;\n", "PAGE.HTM"), "a &");
}

std::string Joined(const HitContext& context) {
  return context.before + "[" + context.hit + "]" + context.after;
}

TEST(HitContext, ShowsAboutEightyCharactersAroundTheFirstHitInWholeWords) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  std::string text = words + "the Needle stands here " + words;

  HitContext context = TextAroundFirstHit(text, "needle");
  EXPECT_EQ(context.hit, "Needle");
  EXPECT_EQ(Joined(context),
            "\u2026word36 word37 word38 word39 the [Needle] stands here word0 word1 word2 word3\u2026");

  // Near the start, the room before goes after it.
  EXPECT_EQ(Joined(TextAroundFirstHit("A needle " + words, "NEEDLE")),
            "A [needle] word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10\u2026");
  // A text shorter than the room: all of it, no ellipsis.
  EXPECT_EQ(Joined(TextAroundFirstHit("short and needle sweet", "needle")), "short and [needle] sweet");
  // Blanks in the query match a run of blanks and no-break spaces; letter
  // case is folded in every script, also where the folded letter is shorter
  // (the Kelvin sign's three bytes fold to "k").
  struct {
    const char* text;
    const char* query;
    const char* hit;
  } found[] = {
      {"two words", "  two \t words ", "two words"},
      {"a two\u00a0 \u00a0words b", "two words", "two\u00a0 \u00a0words"},
      {"5 \u212a and \u041f\u0410\u041a\u0415\u0422 x", "k AND \u043f\u0430\u043a\u0435\u0442",
       "\u212a and \u041f\u0410\u041a\u0415\u0422"},
      {"\u03a3\u039f\u03a6\u0399\u0391 \u03c3\u03bf\u03c6\u03b9\u03b1", "\u03c3\u03bf\u03c6\u03b9\u03b1",
       "\u03a3\u039f\u03a6\u0399\u0391"},
  };
  for (const auto& f : found) EXPECT_EQ(TextAroundFirstHit(f.text, f.query).hit, f.hit) << f.text;
  // Characters, not bytes: eighty Cyrillic letters are 160 bytes.
  std::string cyrillic;
  for (int i = 0; i < 100; ++i) cyrillic += "\u0436";
  HitContext wide = TextAroundFirstHit(cyrillic + " x " + cyrillic, "x", 11);
  // A word too long to keep whole is cut.
  EXPECT_EQ(wide.before, "\u2026\u0436\u0436\u0436\u0436 ");
  EXPECT_EQ(wide.after, " \u0436\u0436\u0436\u0436\u2026");
}

TEST(HitContext, AShortLeadKeepsTheLastWordsBeforeTheHit) {
  struct Case {
    const char* before;
    size_t characters;
    const char* lead;
  } cases[] = {
      {"\u2026word37 word38 word39 the ", 12, "\u2026word39 the "},  // from the next word's start
      {"short ", 12, "short "},                                      // room enough: as it was
      {"\u2026two ", 12, "\u2026two "},
      {"", 12, ""},
      {"averyveryverylongword", 5, "\u2026gword"},  // one word: cut inside it
      {"\u0436\u0436\u0436 \u043f\u0430\u043a\u0435\u0442 ", 7, "\u2026\u043f\u0430\u043a\u0435\u0442 "},
  };
  for (const Case& c : cases) {
    HitContext context{c.before, "hit", " after"};
    HitContext shortened = WithShortLead(context, c.characters);
    EXPECT_EQ(shortened.before, c.lead) << c.before;
    EXPECT_EQ(shortened.hit, "hit");
    EXPECT_EQ(shortened.after, " after");
  }
}

TEST(HitContext, AQueryOnlyInTheMarkupGivesTheStartOfTheText) {
  std::string text = PageText("<title>Needle</title><p class=needle>First words of the page, and more.</p>");
  HitContext context = TextAroundFirstHit(text, "needle", 20);
  EXPECT_EQ(context.before, "");
  EXPECT_EQ(context.hit, "");
  EXPECT_EQ(context.after, "First words of the\u2026");
  EXPECT_EQ(Joined(TextAroundFirstHit("", "needle")), "[]");
}

}  // namespace
}  // namespace onebook::search
