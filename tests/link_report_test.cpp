/*
 * Builds small books in memory and checks which of their references FindBrokenLinks reports as
 * leading nowhere. Pages, style sheets, the contents stream and the settings are all searched, and
 * links already listed in the book are reported too. The results are compared as the lines
 * DescribeBrokenLink writes, so source, target and order are checked together.
 * SummarizeBrokenLinks then counts links and the separate files they name.
 */
#include "sources/link_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contents/contents_writer.h"
#include "sources/outline.h"

namespace onebook::sources {
namespace {

// The function owns the text and returns a copy on each call, so a file can be read more than
// once.
void AddText(SourceBook& book, const std::string& name, std::string text) {
  book.AddFile(name, [text = std::move(text)] { return text; });
}

// The stream is made at once and stored in the function, so the outline may be a temporary.
void AddContents(SourceBook& book, const std::vector<OutlineItem>& outline) {
  book.entries.push_back(
      {"XTOC.MRVC", [stream = ContentsStreamFromOutline(outline, "test")] { return stream; }});
}

std::vector<std::string> Described(const std::vector<BrokenLink>& links) {
  std::vector<std::string> lines;
  for (const BrokenLink& link : links) lines.push_back(DescribeBrokenLink(link));
  return lines;
}

TEST(LinkReport, ReportsEveryKindOfBrokenReferenceOnce) {
  SourceBook book;
  // Found before the search: it is reported first, under the source it already names.
  book.broken_links.push_back({"p.hhp", "gone.htm"});
  // Names match in any letter case, after the place and the query are cut and escapes decoded:
  // "img/a%20b.png?v=1" finds "img/a b.png". Other schemes, places in the same page and link
  // commands are not checked, so "nowhere.htm#do#exit#" is not reported although no such file
  // exists.
  AddText(book, "index.htm",
          "<a href=\"Chapter.HTM#x\">fine</a><a href=\"missing.htm\">broken</a>"
          "<link href=style.css rel=stylesheet><link href=gone.css rel=stylesheet>"
          "<img src=\"img/a%20b.png?v=1\"><img src=\"img/none.png\">"
          "<script src=s.js></script><script src=nos.js></script>"
          "<iframe src=chapter.htm></iframe><iframe src=noframe.htm></iframe>"
          "<frameset><frame src=CHAPTER.htm><frame src=noframe2.htm></frameset>"
          "<map><area href=chapter.htm><area href=noarea.htm></map>"
          "<style>p { background: url(img/a%20b.png) } div { background: url('nostyle.png') }</style>"
          "<a href=\"http://x/\">w</a><a href=\"mailto:a@b\">m</a><a href=\"javascript:x()\">j</a>"
          "<img src=\"data:image/png;base64,AA\"><a href=\"#top\">f</a>"
          "<a href=\"#DO#SHOW#hi\">c</a><a href=\"nowhere.htm#do#exit#\">c</a>"
          "<a href=\"missing.htm\">broken again</a><a href=\"../outside.htm\">out</a>"
          // Found under the name as written, before any decoding.
          "<a href=\"x%41.htm\">a</a><a href=\"a?b.htm#top\">q</a><a href=\"x%42.htm\">broken</a>");
  // A sheet's references start from its own folder: "../img/a%20b.png" is found, while "base.css"
  // means "css/base.css", which the book lacks.
  AddText(book, "css/style.css", "@import \"base.css\"; body { background: url(../img/a%20b.png) } p { x: url(no.png) }");
  AddText(book, "style.css", "");
  AddText(book, "img/a b.png", "png");
  // Decoded, this name would be "xA.htm", which is not in the book, so only the name as written
  // finds it.
  AddText(book, "x%41.htm", "");
  AddText(book, "a?b.htm", "");
  AddText(book, "chapter.htm", "<a href=index.htm>back</a>");
  // Script text is not searched for links.
  AddText(book, "s.js", "document.write('<a href=not-a-reference.htm>')");
  // "Folder" has no address and is a mere heading, so only "Lost" is broken.
  AddContents(book, {{0, "Chapter", "chapter.htm#x"}, {1, "Lost", "lost.htm"}, {0, "Folder", ""}});
  book.entries.push_back({"XSE1.MRVC", [] { return std::string("[cSettings]\r\nhome=nohome.htm\r\n"); }});
  book.contents_origin = "contents.txt";
  // Links from the contents and the settings are reported under these names, not under those of
  // the entries that hold them.
  book.settings_origin = "book.ini";

  // A target keeps the spelling of its link, and "missing.htm", linked twice in index.htm, appears
  // once. The style sheet comes before index.htm although it was added later; contents and
  // settings come last.
  EXPECT_EQ(Described(FindBrokenLinks(book)),
            (std::vector<std::string>{
                "p.hhp: broken link to gone.htm", "css/style.css: broken link to base.css",
                "css/style.css: broken link to no.png", "index.htm: broken link to missing.htm",
                "index.htm: broken link to gone.css", "index.htm: broken link to img/none.png",
                "index.htm: broken link to nos.js", "index.htm: broken link to noframe.htm",
                "index.htm: broken link to noframe2.htm", "index.htm: broken link to noarea.htm",
                "index.htm: broken link to nostyle.png", "index.htm: broken link to ../outside.htm",
                "index.htm: broken link to x%42.htm",
                "contents.txt: broken link to lost.htm", "book.ini: broken link to nohome.htm"}));
}

// Links count as the same when page and file agree. The first five in a.htm all mean
// "missing.htm", since "sub/../missing.htm" resolves to it, but "sub/missing.htm" is a different
// file.
TEST(LinkReport, OneLinePerPageAndMissingFileWhateverThePlacesInIt) {
  SourceBook book;
  AddText(book, "a.htm",
          "<a href=\"missing.htm#one\">1</a><a href=\"missing.htm#two\">2</a><a href=\"MISSING.HTM\">3</a>"
          "<a href=\"missing.htm?v=1#x\">4</a><a href=\"sub/../missing.htm#y\">5</a>"
          "<a href=\"a.htm#here\">fine</a><a href=\"sub/missing.htm#z\">another file</a>");
  AddText(book, "b.htm", "<a href=\"missing.htm#three\">again, from another page</a>");
  AddContents(book, {{0, "One", "gone.htm#x"}, {0, "Two", "gone.htm#y"}, {0, "Three", "a.htm#top"}});
  book.contents_origin = "contents.txt";

  std::vector<BrokenLink> links = FindBrokenLinks(book);
  EXPECT_EQ(Described(links), (std::vector<std::string>{
                                  "a.htm: broken link to missing.htm",
                                  "a.htm: broken link to sub/missing.htm",
                                  "b.htm: broken link to missing.htm",
                                  "contents.txt: broken link to gone.htm",
                              }));
  // "missing.htm" is missed by two pages but counts as one file, hence four links to three files.
  EXPECT_EQ(SummarizeBrokenLinks(links), "4 broken links to 3 files");
  links.resize(1);
  EXPECT_EQ(SummarizeBrokenLinks(links), "1 broken link to 1 file");
  // Those the reader found, named by their target alone.
  EXPECT_EQ(SummarizeBrokenLinks({{"p.hhp", "Gone.htm"}, {"q.hhp", "GONE.HTM"}}), "2 broken links to 1 file");
}

// The page and the contents made from it hold the same broken link. As the origin is a page of the
// book, it is reported once, spelled as the page has it and not as "OEBPS/gone.xhtml".
TEST(LinkReport, ContentsReadFromAPageAreCheckedWithThatPage) {
  SourceBook book;
  AddText(book, "OEBPS/nav.xhtml", "<nav><ol><li><a href=\"gone.xhtml\">Gone</a></li></ol></nav>");
  AddContents(book, {{0, "Gone", "OEBPS/gone.xhtml"}});
  book.contents_origin = "OEBPS/nav.xhtml";
  EXPECT_EQ(Described(FindBrokenLinks(book)),
            (std::vector<std::string>{"OEBPS/nav.xhtml: broken link to gone.xhtml"}));
}

}  // namespace
}  // namespace onebook::sources
