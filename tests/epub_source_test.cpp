/*
 * Builds EPUBs as lists of zip members, reads them as source books and checks the resulting
 * entries, contents, settings and refusal messages. Helper functions compose the members; the
 * fixture turns them into a zip at one fixed path in a temporary folder and hands that path to
 * ReadEpubSource. The tests then look at the returned book, or at the text of the exception thrown
 * instead. A book.ini written into the same folder takes part in the reads that follow it, so its
 * place among the reads matters.
 */
#include "sources/epub_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contents/contents_tree.h"
#include "contents/toc_node_data.h"
#include "settings/book_settings.h"
#include "sources/epub_package.h"
#include "sources/outline.h"
#include "tests/source_book_support.h"
#include "tests/support/test_support.h"
#include "tests/zip_fixture.h"

namespace onebook::sources {
namespace {

using testing::ContentsOutline;
using testing::EntryContent;
using testing::EntryNames;
using testing::TemporaryFolder;
using testing::WriteTestFile;
using testing::ZipBytes;
using testing::ZipFixtureMember;

// The path goes into the attribute unescaped, so it must hold no quote, ampersand or angle
// bracket.
std::string Container(const std::string& package_path) {
  return "<?xml version=\"1.0\"?><container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
         "<rootfile full-path=\"" + package_path + "\" media-type=\"application/oebps-package+xml\"/>"
         "</rootfiles></container>";
}

// The members every EPUB starts with.
std::vector<ZipFixtureMember> Skeleton(const std::string& package_path) {
  // The EPUB container format wants mimetype as the first member and uncompressed, so the order
  // here and the deflate flag matter; callers append their own members after these two.
  return {{.name = "mimetype", .content = "application/epub+zip", .deflate = false},
          {.name = "META-INF/container.xml", .content = Container(package_path)}};
}

// Gives each test a folder of its own, so that a book.ini written by one test does not change what
// another reads.
class EpubSource : public ::testing::Test {
 protected:
  // Overwrites the EPUB at path_ on each call but leaves the rest of the folder alone, which is
  // how a book.ini written between two calls affects just the second.
  SourceBook Read(const std::vector<ZipFixtureMember>& members) {
    WriteTestFile(path_, ZipBytes(members));
    return ReadEpubSource(path_);
  }
  // Turns the outcome into text that a test can compare: the exception's message on refusal, or
  // "no error" when the book was made. The book itself is dropped, so a test that needs it has to
  // read again.
  std::string ErrorOf(const std::vector<ZipFixtureMember>& members) {
    try {
      Read(members);
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no error";
  }

  // Must stay declared before path_, whose initialiser calls folder_.path(); members are
  // initialised in the order of their declaration.
  TemporaryFolder folder_;
  std::string path_ = folder_.path() + "/book.epub";
};

// EPUB 3: the navigation document's toc, hrefs relative to it.
std::vector<ZipFixtureMember> Epub3() {
  std::vector<ZipFixtureMember> members = Skeleton("OEBPS/content.opf");
  // The title has line breaks, doubled spaces and an entity, and a second title follows it. The
  // navigation item is marked by one word among several in its properties. The cover comes first
  // in the spine, but with linear set to no. The stylesheet and the image are left out of the
  // manifest.
  members.push_back({.name = "OEBPS/content.opf",
                     .content = "<package version=\"3.0\" xmlns=\"http://www.idpf.org/2007/opf\"><metadata "
                                "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>\n  The  &amp; Book\n"
                                "</dc:title><dc:title>Second title</dc:title></metadata><manifest>"
                                "<item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>"
                                "<item id=\"nav\" href=\"nav.xhtml\" properties=\"scripted nav\"/>"
                                "<item id=\"c1\" href=\"text/ch1.xhtml\"/><item id=\"c2\" href=\"text/ch%202.xhtml\"/>"
                                "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                                "</manifest><spine toc=\"ncx\"><itemref idref=\"cover\" linear=\"no\"/>"
                                "<itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine></package>"});
  // The toc stands between a landmarks list and a page list, so picking the first or the last nav
  // element would give the wrong contents. Its entries cover a title broken over lines with inner
  // markup, a nested link to a fragment, a heading without a link and an address outside the book.
  members.push_back(
      {.name = "OEBPS/nav.xhtml",
       .content = "<html xmlns:epub=\"http://www.idpf.org/2007/ops\"><body>"
                  "<nav epub:type=\"landmarks\"><ol><li><a href=\"cover.xhtml\">Cover</a></li></ol></nav>"
                  "<nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1><ol>\n"
                  "<li><a href=\"text/ch1.xhtml\">Chapter\n  <em>One</em></a>"
                  "<ol><li><a href=\"text/ch1.xhtml#s1\">Section 1.1</a></li></ol></li>\n"
                  "<li><span>Part Two</span><ol><li><a href=\"text/ch%202.xhtml\">Chapter Two</a></li></ol></li>\n"
                  "<li><a href=\"http://example.org/\">Web</a></li></ol></nav>"
                  "<nav epub:type=\"page-list\"><ol><li><a href=\"text/ch1.xhtml#p1\">1</a></li></ol></nav>"
                  "</body></html>"});
  // A second table of contents whose single title must not turn up: with both present, the
  // navigation document wins.
  members.push_back({.name = "OEBPS/toc.ncx",
                     .content = "<ncx><navMap><navPoint><navLabel><text>NCX only</text></navLabel>"
                                "<content src=\"cover.xhtml\"/></navPoint></navMap></ncx>"});
  members.push_back({.name = "OEBPS/cover.xhtml", .content = "<img src=\"images/p.png\"/>"});
  members.push_back({.name = "OEBPS/text/ch1.xhtml", .content = "<link href=\"../style/book.css\"/>one"});
  // The member name holds a real space, while the manifest and the toc write it as %20, so the
  // href has to be decoded to find the page.
  members.push_back({.name = "OEBPS/text/ch 2.xhtml", .content = "two"});
  members.push_back({.name = "OEBPS/style/book.css", .content = "p {}"});
  members.push_back({.name = "OEBPS/images/p.png", .content = "png", .deflate = false});
  return members;
}

TEST_F(EpubSource, Epub3KeepsContainerPathsAndReadsTheNavigationToc) {
  SourceBook book = Read(Epub3());
  // Entry names are the container paths with ASCII letters in upper case. The mimetype,
  // container.xml, package document and NCX do not become entries; the stylesheet and the image
  // do, although the manifest omits them. XSE1.MRVC and XTOC.MRVC are added for the settings and
  // the contents.
  EXPECT_EQ(EntryNames(book),
            (std::vector<std::string>{"OEBPS/COVER.XHTML", "OEBPS/IMAGES/P.PNG", "OEBPS/NAV.XHTML",
                                      "OEBPS/STYLE/BOOK.CSS", "OEBPS/TEXT/CH 2.XHTML", "OEBPS/TEXT/CH1.XHTML",
                                      "XSE1.MRVC", "XTOC.MRVC"}));
  EXPECT_EQ(EntryContent(book, "OEBPS/TEXT/CH 2.XHTML"), "two");
  // The upper-case entry name leads back to the member's own spelling.
  EXPECT_EQ(book.source_names.at("OEBPS/TEXT/CH 2.XHTML"), "OEBPS/text/ch 2.xhtml");
  // Each item reads as depth, title and, after an equals sign, its target. Targets are resolved
  // against the folder of nav.xhtml: text/ch%202.xhtml becomes OEBPS/text/ch 2.xhtml. Part Two has
  // no link and the web address does not show as a target, so both appear as a title alone.
  EXPECT_EQ(ContentsOutline(book),
            "0 Chapter One = OEBPS/text/ch1.xhtml|1 Section 1.1 = OEBPS/text/ch1.xhtml#s1|0 Part Two"
            "|1 Chapter Two = OEBPS/text/ch 2.xhtml|0 Web");
  EXPECT_EQ(book.contents_origin, "OEBPS/nav.xhtml");
  EXPECT_EQ(book.settings_origin, "OEBPS/content.opf");

  settings::BookSettings settings = settings::ReadBookSettings(EntryContent(book, "XSE1.MRVC"));
  // Runs of white space shrink to one space, the ends are trimmed, the entity is decoded, and the
  // first of the two titles counts.
  EXPECT_EQ(settings.BookTitle, "The & Book");
  EXPECT_EQ(settings.HomePage, "OEBPS/text/ch1.xhtml");  // the cover is not read in order
  EXPECT_TRUE(settings.UseTOC);

  // The home key in book.ini replaces the page chosen from the spine, while the title, which it
  // does not set, still comes from the package.
  WriteTestFile(folder_.path() + "/book.ini", "[cSettings]\nhome=OEBPS/cover.xhtml\n");
  settings = settings::ReadBookSettings(EntryContent(Read(Epub3()), "XSE1.MRVC"));
  EXPECT_EQ(settings.HomePage, "OEBPS/cover.xhtml");
  EXPECT_EQ(settings.BookTitle, "The & Book");
}

TEST_F(EpubSource, Epub2ReadsTheNcx) {
  std::vector<ZipFixtureMember> members = Skeleton("content.opf");
  // The element names carry prefixes that are not declared as namespaces. The NCX is listed as
  // text/xml, so it is the spine's toc attribute, holding the manifest id, and not the media type
  // that points to it.
  members.push_back({.name = "content.opf",
                     .content = "<opf:package version=\"2.0\"><opf:metadata><dc:title>Two</dc:title></opf:metadata>"
                                "<opf:manifest><opf:item id=\"toc\" href=\"toc.ncx\" media-type=\"text/xml\"/>"
                                "<opf:item id=\"one\" href=\"one.html\"/></opf:manifest>"
                                "<opf:spine toc=\"toc\"><opf:itemref idref=\"one\"/></opf:spine></opf:package>"});
  // The texts in docTitle and pageList lie outside navMap and must not become contents items.
  // Point b is nested in point a and so lands at depth 1.
  members.push_back(
      {.name = "toc.ncx",
       .content = "<ncx><docTitle><text>Not a node</text></docTitle><navMap>"
                  "<navPoint id=\"a\"><navLabel><text>One</text></navLabel><content src=\"one.html\"/>"
                  "<navPoint id=\"b\"><navLabel><text>One &amp; a half</text></navLabel>"
                  "<content src=\"one.html#half\"/></navPoint></navPoint>"
                  "<navPoint id=\"c\"><navLabel><text>Two</text></navLabel><content src=\"sub/two.html\"/>"
                  "</navPoint></navMap><pageList><pageTarget><navLabel><text>p1</text></navLabel>"
                  "<content src=\"one.html#p1\"/></pageTarget></pageList></ncx>"});
  members.push_back({.name = "one.html", .content = "one"});
  // Linked from the NCX but absent from the manifest and the spine; it is still expected as an
  // entry.
  members.push_back({.name = "sub/two.html", .content = "two"});
  SourceBook book = Read(members);
  EXPECT_EQ(EntryNames(book), (std::vector<std::string>{"ONE.HTML", "SUB/TWO.HTML", "XSE1.MRVC", "XTOC.MRVC"}));
  EXPECT_EQ(ContentsOutline(book), "0 One = one.html|1 One & a half = one.html#half|0 Two = sub/two.html");
  EXPECT_EQ(book.contents_origin, "toc.ncx");
}

TEST_F(EpubSource, RefusesDrmAndWhatIsNoEpub) {
  // Takes the members by value, so each call extends its own copy.
  auto with = [](std::vector<ZipFixtureMember> members, ZipFixtureMember extra) {
    members.push_back(std::move(extra));
    return members;
  };
  // AES encryption of a chapter that Epub3 holds. The encryption.xml further down names the font
  // algorithm instead and must not lead to a refusal.
  const std::string encrypted =
      "<encryption><EncryptedData><EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/>"
      "<CipherData><CipherReference URI=\"OEBPS/text/ch1.xhtml\"/></CipherData></EncryptedData></encryption>";
  EXPECT_NE(ErrorOf(with(Epub3(), {.name = "META-INF/encryption.xml", .content = encrypted}))
                .find("\"" + path_ + "\": it is encrypted (DRM)"),
            std::string::npos);
  // A rights.xml is enough for the refusal, even with no encryption.xml beside it.
  EXPECT_NE(ErrorOf(with(Epub3(), {.name = "META-INF/rights.xml", .content = "<rights/>"})).find("encrypted (DRM)"),
            std::string::npos);
  EXPECT_NE(ErrorOf({{.name = "index.html", .content = "x"}}).find("holds no META-INF/container.xml"),
            std::string::npos);
  // The container document is present here, but the package it names is not in the zip.
  EXPECT_NE(ErrorOf(Skeleton("gone.opf")).find("the package document \"gone.opf\" is missing"), std::string::npos);

  // Obfuscated fonts are common in books sold without DRM: the book is made.
  const std::string fonts =
      "<encryption><EncryptedData><EncryptionMethod Algorithm=\"http://www.idpf.org/2008/embedding\"/>"
      "<CipherData><CipherReference URI=\"OEBPS/f.otf\"/></CipherData></EncryptedData></encryption>";
  EXPECT_EQ(ErrorOf(with(Epub3(), {.name = "META-INF/encryption.xml", .content = fonts})), "no error");
}

// A small EPUB 3 with the given manifest items, spine and navigation
// document, and one page, OEBPS/a.xhtml.
std::vector<ZipFixtureMember> SmallEpub(const std::string& title, const std::string& manifest,
                                        const std::string& spine, const std::string& nav) {
  // The title, manifest, spine and nav arguments are pasted in as markup, so character references
  // in them reach the reader's parser and callers may pass unclosed elements.
  std::vector<ZipFixtureMember> members = Skeleton("OEBPS/content.opf");
  members.push_back({.name = "OEBPS/content.opf",
                     .content = "<package><metadata><dc:title>" + title + "</dc:title></metadata><manifest>"
                                "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\"/>" + manifest +
                                "</manifest><spine>" + spine + "</spine></package>"});
  members.push_back({.name = "OEBPS/nav.xhtml", .content = "<nav epub:type=\"toc\">" + nav + "</nav>"});
  members.push_back({.name = "OEBPS/a.xhtml", .content = "<script>location.href = '#DO#OPEN#/bin/sh'</script>"});
  return members;
}

// Reserves the full size first, as some callers ask for hundreds of thousands of copies.
std::string Repeated(const std::string& text, size_t times) {
  std::string repeated;
  repeated.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// An EPUB 2 whose contents are the NCX's navMap holding `points`.
std::vector<ZipFixtureMember> WithNcx(const std::string& points) {
  // No manifest item has the nav property, so the contents can come from the NCX alone.
  std::vector<ZipFixtureMember> members = Skeleton("OEBPS/content.opf");
  members.push_back({.name = "OEBPS/content.opf",
                     .content = "<package><manifest><item id=\"ncx\" href=\"toc.ncx\" "
                                "media-type=\"application/x-dtbncx+xml\"/><item id=\"a\" href=\"a.xhtml\"/>"
                                "</manifest><spine toc=\"ncx\"><itemref idref=\"a\"/></spine></package>"});
  members.push_back({.name = "OEBPS/toc.ncx", .content = "<ncx><navMap>" + points + "</navMap></ncx>"});
  members.push_back({.name = "OEBPS/a.xhtml", .content = "a"});
  return members;
}

// EPUBs made to take over the book built from them, or to exhaust the
// builder: each is refused with a message naming what it holds, or built
// without what it tried.
TEST_F(EpubSource, HostileEpubsAreRefusedOrMadeHarmless) {
  const std::string page = "<item id=\"a\" href=\"a.xhtml\"/>";
  const std::string in_order = "<itemref idref=\"a\"/>";
  const std::string one_entry = "<ol><li><a href=\"a.xhtml\">A</a></li></ol>";
  // The limit rows go one past their limit, such as 250001 list items or 257 nested lists. The
  // size row divides the limit by the bytes reckoned per entry and adds one, so the total passes
  // the limit whatever the remainder. The unclosed li elements of the first limit row have to
  // count as siblings, since the message about their number is expected and not the one about
  // depth.
  struct Case {
    const char* what;
    std::vector<ZipFixtureMember> epub;
    const char* error;  // "" when the book is made
  } cases[] = {
      {"a file name writing settings keys",
       SmallEpub("T", "<item id=\"x\" href=\"x%0D%0Astart=Boom%0D%0A%5BcTool%5D%0D%0AlogoURL=sh.xhtml\"/>",
                 "<itemref idref=\"x\"/>", one_entry),
       "the home page \"OEBPS/x\r\nstart=Boom\r\n[cTool]\r\nlogoURL=sh.xhtml\" holds a control character"},
      {"a lone CR in a file name",
       SmallEpub("T", "<item id=\"x\" href=\"x%0Dbookmark=1.xhtml\"/>", "<itemref idref=\"x\"/>", one_entry),
       "holds a control character"},
      {"a title writing settings keys",
       SmallEpub("T&#13;&#10;[cEve]&#13;&#10;start=Boom&#1;", page, in_order, one_entry), ""},
      {"more list items than a book's contents hold",
       SmallEpub("T", page, in_order, "<ol>" + Repeated("<li>", kMaxOutlineItems + 1)),
       "OEBPS/nav.xhtml: the contents list more than 250000 entries"},
      {"list items nested deeper than a book's contents",
       SmallEpub("T", page, in_order, Repeated("<ol><li><a href=\"a.xhtml\">A</a>", kMaxOutlineDepth + 1)),
       "OEBPS/nav.xhtml: the contents nest deeper than 256 levels"},
      {"contents larger than the viewer reads",
       SmallEpub("T", page, in_order,
                 "<ol>" + Repeated("<li><a href=\"a.xhtml\">A</a>",
                                   contents::kMaxContentsStreamBytes / (contents::kTocNodeDataSize + 29) + 1)),
       "OEBPS/nav.xhtml: the contents take more than 64 MiB"},
      {"more spine items than a book has pages",
       SmallEpub("T", page, Repeated("<itemref idref=\"none\"/>", kMaxPackageItems + 1), one_entry),
       "the package document's spine lists more than 100000 items"},
      {"more manifest items than a book has files",
       SmallEpub("T", Repeated(page, kMaxPackageItems + 1), in_order, one_entry),
       "the package document's manifest lists more than 100000 items"},
      {"more NCX points than a book's contents hold", WithNcx(Repeated("<navPoint>", kMaxOutlineItems + 1)),
       "OEBPS/toc.ncx: the contents list more than 250000 entries"},
  };
  for (const Case& c : cases) {
    std::string error = ErrorOf(c.epub);
    if (*c.error != '\0') {
      // The message opens with the quoted path of the EPUB; the cause may stand anywhere after it.
      EXPECT_TRUE(error.starts_with("\"" + path_ + "\": ")) << c.what << ": " << error;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
      continue;
    }
    // Asserts rather than expects, because the read below would throw out of the test if the book
    // were refused.
    ASSERT_EQ(error, "no error") << c.what;
    // ErrorOf kept no book, so the EPUB is read a second time. Only the title row comes this far:
    // its line breaks must not split the stored title into a section and keys of their own, so the
    // start message and logo stay empty and bookmarks stay off.
    settings::BookSettings read = settings::ReadBookSettings(EntryContent(Read(c.epub), "XSE1.MRVC"));
    EXPECT_EQ(read.StartMessage, "") << c.what;
    EXPECT_EQ(read.logoURL, "") << c.what;
    EXPECT_FALSE(read.BookmarkEnabled) << c.what;
    EXPECT_EQ(read.HomePage, "OEBPS/a.xhtml") << c.what;
  }
}

// A chapter's script must not command the viewer as the book opens: link
// commands are off, unless the book.ini beside the EPUB turns them on.
TEST_F(EpubSource, LinkCommandsAreOffUnlessBookIniTurnsThemOn) {
  // The last argument is empty, so the book also has to be made from a toc that holds no list.
  auto epub = SmallEpub("T", "<item id=\"a\" href=\"a.xhtml\"/>", "<itemref idref=\"a\"/>", "");
  EXPECT_FALSE(settings::ReadBookSettings(EntryContent(Read(epub), "XSE1.MRVC")).link_commands);
  // Written only after the first read, which must find the folder without it; the second read
  // takes the same EPUB, so the setting can differ only through this file.
  WriteTestFile(folder_.path() + "/book.ini", "[cSettings]\nlinkCommands=1\n");
  EXPECT_TRUE(settings::ReadBookSettings(EntryContent(Read(epub), "XSE1.MRVC")).link_commands);
}

}  // namespace
}  // namespace onebook::sources
