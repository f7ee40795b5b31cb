/*
 * Checks how markup is cut into tokens, how the files that a page or style sheet refers to are
 * collected, and how such a reference becomes a path. The scanner test flattens each token into
 * one line, so that a whole document is compared as a list. The reference tests compare collected
 * names in order and then the kind and path each one resolves to. The tests share no state.
 */
#include "sources/markup_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/page_references.h"

namespace onebook::sources {
namespace {

// Each token as one line: "<name a=v ...>", "</name>" or "text:...".
std::vector<std::string> Tokens(std::string_view markup) {
  std::vector<std::string> lines;
  MarkupScanner scanner(markup);
  // One token serves for every call of Next, so the lines also show that nothing lingers from an
  // earlier tag: "<script>" ends in ">" although the img tag before it closed itself.
  MarkupToken token;
  while (scanner.Next(token)) {
    if (token.kind == MarkupToken::Kind::kText) {
      lines.push_back("text:" + token.DecodedText());
      continue;
    }
    std::string line = token.kind == MarkupToken::Kind::kEndTag ? "</" + token.name : "<" + token.name;
    // An attribute without a value still prints its equals sign: hidden becomes "hidden=".
    for (const MarkupAttribute& attribute : token.attributes) line += " " + attribute.name + "=" + attribute.value;
    lines.push_back(line + (token.self_closing ? "/>" : ">"));
  }
  return lines;
}

// The doctype, processing instruction and comment leave no token. CDATA is text whose "&amp;"
// stays as it is, script content runs on to its end tag in any letter case, and a tag cut off by
// the end of input still counts.
TEST(MarkupScanner, ReadsTagsAttributesAndTextForgivingly) {
  EXPECT_EQ(Tokens("<!DOCTYPE html><?xml version='1.0'?><!-- <a href=no> -->"
                   "<P Class=\"x\" ID='y' hidden data-v=a&amp;b>Fish &amp; chips</p>"
                   "<br/><img src = \"a b.png\" alt=\">\" /> 1 < 2 <![CDATA[&amp;<b>]]>"
                   "<script>if (a<b) document.write('<a href=x>')</SCRIPT><a href=\"cut"),
            (std::vector<std::string>{
                "<p class=x id=y hidden= data-v=a&b>", "text:Fish & chips", "</p>", "<br/>",
                "<img src=a b.png alt=>/>", "text: 1 < 2 ", "text:&amp;<b>", "<script>",
                "text:if (a<b) document.write('<a href=x>')", "</script>", "<a href=cut>"}));
}

TEST(PageReferences, ReadsEveryKindOfReference) {
  std::string page =
      "<a href='a.htm'>x</a><AREA HREF=map.htm><link rel=stylesheet href=s.css>"
      "<img src=i.png><script src=j.js></script><iframe src=f.htm></iframe><frame src=g.htm>"
      "<embed src=e.swf><object data=o.swf></object><video poster=p.jpg src=v.mp4></video>"
      "<body background=bg.gif><td background='cell.gif'><svg><image xlink:href='cover.jpg'/></svg>"
      "<p style=\"background: url( 'inline.png' )\">x</p><img alt=none><q cite=not-read.htm>"
      "<style>@import \"imp.css\"; /* url(comment.png) */ p { background: URL(sheet.png) }</style>";
  // In the order of the page, attributes included: poster comes before src. The url in the style
  // comment, the alt text and the q tag's cite give nothing.
  EXPECT_EQ(PageReferences(page, PageKind::kMarkup),
            (std::vector<std::string>{"a.htm", "map.htm", "s.css", "i.png", "j.js", "f.htm", "g.htm", "e.swf",
                                      "o.swf", "p.jpg", "v.mp4", "bg.gif", "cell.gif", "cover.jpg", "inline.png",
                                      "imp.css", "sheet.png"}));
  EXPECT_EQ(PageReferences("@import url(\"a.css\");\nb { src: url(f.woff) format('woff') }", PageKind::kStyleSheet),
            (std::vector<std::string>{"a.css", "f.woff"}));
  // The kind decides, not the content: a link in something that is neither markup nor style sheet
  // is not read.
  EXPECT_TRUE(PageReferences("<a href=x.htm>", PageKind::kOther).empty());
  EXPECT_EQ(PageKindOf("A/B.XHTML"), PageKind::kMarkup);
  EXPECT_EQ(PageKindOf("a/b.css"), PageKind::kStyleSheet);
  EXPECT_EQ(PageKindOf("b.png"), PageKind::kOther);
}

TEST(PageReferences, ResolvesAgainstThePageThatRefers) {
  using Kind = ReferenceTarget::Kind;
  // The path is compared for every kind, and is empty for kOutside and kNotChecked.
  struct Case {
    const char* from;
    const char* reference;
    Kind kind;
    const char* path;
  } cases[] = {
      {"index.htm", "a.htm", Kind::kFile, "a.htm"},
      {"html/one.htm", "two.htm#part", Kind::kFile, "html/two.htm"},
      {"html/one.htm", "../img/My%20Pic.png?v=2", Kind::kFile, "img/My Pic.png"},
      {"html/one.htm", "..\\img\\pic.png", Kind::kFile, "img/pic.png"},
      {"html/one.htm", "/top.htm", Kind::kFile, "top.htm"},
      {"html/one.htm", "./sub/./x.htm", Kind::kFile, "html/sub/x.htm"},
      {"html/one.htm", "../../up.htm", Kind::kOutside, ""},
      {"one.htm", "C:\\docs\\x.htm", Kind::kFile, "C:/docs/x.htm"},
      {"one.htm", " spaced.htm ", Kind::kFile, "spaced.htm"},
      {"one.htm", "http://example.org/x.htm", Kind::kNotChecked, ""},
      {"one.htm", "MAILTO:me@example.org", Kind::kNotChecked, ""},
      {"one.htm", "javascript:void(0)", Kind::kNotChecked, ""},
      {"one.htm", "data:image/png;base64,xx", Kind::kNotChecked, ""},
      {"one.htm", "//host/x.htm", Kind::kNotChecked, ""},
      {"one.htm", "#top", Kind::kNotChecked, ""},
      {"one.htm", "?query", Kind::kNotChecked, ""},
      {"one.htm", "", Kind::kNotChecked, ""},
  };
  for (const Case& c : cases) {
    // From html/one.htm, "../img/My%20Pic.png?v=2" loses its query, is unescaped and climbs one
    // folder to "img/My Pic.png"; "../../up.htm" climbs past the top and is outside.
    ReferenceTarget target = ResolveReference(c.from, c.reference);
    EXPECT_EQ(target.kind, c.kind) << c.reference;
    EXPECT_EQ(target.path, c.path) << c.reference;
  }
}

}  // namespace
}  // namespace onebook::sources
