// The onebook command, run as a reader or author would run it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "archive/book_image.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"
#include "tests/zip_fixture.h"
#include "text/ascii.h"

namespace onebook {
namespace {

using testing::TemporaryFolder;
using testing::WriteTestFile;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `environment` goes before the command as it stands ("NAME=value").
Outcome RunOnebook(const std::vector<std::string>& args, const std::string& environment = {}) {
  TemporaryFolder scratch;
  std::string command = environment + " " + ONEBOOK_TOOL;
  for (const auto& arg : args) command += " " + Quote(arg);
  command += " >" + scratch.path() + "/out 2>" + scratch.path() + "/err </dev/null";
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, platform::ReadWholeFile(scratch.path() + "/out"),
          platform::ReadWholeFile(scratch.path() + "/err")};
}

class OnebookCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = folder_.path() + "/book";
    WriteTestFile(book_, testing::Book({
        {"XSE1.MRVC", "[cSettings]\r\nDATA=01\r\n[cInfo]\r\ntitle=  Tab\there \r\n"},
        {"1.HTM", "no title, the word needle"},
        {"2.HTM", "<title>Second\tpage</title> NEEDLE"},
        {"EMPTY.TXT", ""},
        {"BACK\\SLASH.HTM", "x"},
    }) + testing::RawEntry("BROKEN.HTM", "\x78\x9c\xff\xff") + testing::Entry("Z.HTM", "needle"));
  }
  TemporaryFolder folder_;
  std::string book_;
};

TEST_F(OnebookCommand, ListCatAndEscapes) {
  Outcome list = RunOnebook({"list", book_});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "XSE1.MRVC\n1.HTM\n2.HTM\nEMPTY.TXT\nBACK\\\\SLASH.HTM\nBROKEN.HTM\nZ.HTM\n");

  Outcome cat = RunOnebook({"cat", book_, "2.htm"});
  EXPECT_EQ(cat.status, 0);
  EXPECT_EQ(cat.out, "<title>Second\tpage</title> NEEDLE");
  EXPECT_EQ(RunOnebook({"cat", book_, "EMPTY.TXT"}).status, 0);

  Outcome missing = RunOnebook({"cat", book_, "NOPE.HTM"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("NOPE.HTM"), std::string::npos);

  Outcome broken = RunOnebook({"cat", book_, "BROKEN.HTM"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("data error"), std::string::npos) << broken.err;
}

TEST_F(OnebookCommand, SearchListsMatchesThenStopsAtADamagedPage) {
  Outcome search = RunOnebook({"search", book_, "  Needle "});
  EXPECT_EQ(search.status, 1);
  EXPECT_EQ(search.out, "1.HTM\t1.HTM\n2.HTM\tSecond\\tpage\n");
  EXPECT_NE(search.err.find("data error"), std::string::npos);
  Outcome blank = RunOnebook({"search", book_, "   "});
  EXPECT_EQ(blank.status, 0);
  EXPECT_EQ(blank.out, "");
}

TEST_F(OnebookCommand, SettingsShowHeldValues) {
  Outcome settings = RunOnebook({"settings", book_});
  EXPECT_EQ(settings.status, 0);
  EXPECT_EQ(settings.out.substr(0, 17), "cSettings\tDATA\t01");
  EXPECT_NE(settings.out.find("cInfo\ttitle\tTab\\there\n"), std::string::npos) << settings.out;
  EXPECT_NE(settings.out.find("cEve\twidth\t640\n"), std::string::npos);
  EXPECT_NE(settings.out.find("PFiles\tUseTOC\t0\n"), std::string::npos);
}

TEST_F(OnebookCommand, MissingBookAndBadUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"list", folder_.path() + "/absent"}, {"toc", folder_.path()}, {"list"}, {"frobnicate", book_}, {}}) {
    Outcome outcome = RunOnebook(args);
    EXPECT_EQ(outcome.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(outcome.err.empty());
  }
}

TEST_F(OnebookCommand, ExtractWritesPagesAndStopsAtDamage) {
  std::string out = folder_.path() + "/out";
  Outcome extract = RunOnebook({"extract", book_, out});
  EXPECT_EQ(extract.status, 1);  // BROKEN.HTM cannot be inflated
  EXPECT_EQ(platform::ReadWholeFile(out + "/BACK/SLASH.HTM"), "x");
  EXPECT_FALSE(std::filesystem::exists(out + "/XSE1.MRVC"));
}

// Builds `source` around a stand-in viewer into folder/book.
Outcome Build(const TemporaryFolder& folder, const std::string& source, std::vector<std::string> more = {},
              const std::string& environment = {}) {
  std::string viewer = folder.path() + "/viewer";
  WriteTestFile(viewer, testing::FakeViewer());
  std::vector<std::string> args = {"build", source, "-o", folder.path() + "/book", "--viewer", viewer};
  args.insert(args.end(), more.begin(), more.end());
  return RunOnebook(args, environment);
}

TEST(OnebookBuild, BuildsABookFromASourceFolder) {
  TemporaryFolder folder;
  std::string source = folder.path() + "/src";
  WriteTestFile(source + "/index.htm", "<title>Home</title>Welcome");
  WriteTestFile(source + "/Chapters/One.htm", "<title>One</title>first");
  WriteTestFile(source + "/BOOK.INI", "[cSettings]\nhome=index.htm\n[PFiles]\nUseTOC=1\n");
  WriteTestFile(source + "/contents.txt",
                "# contents\nWelcome = index.htm\nChapters\n    One = chapters/one.htm#top\n");
  WriteTestFile(source + "/logo.bmp", "BM fake bitmap");
  std::string viewer = folder.path() + "/viewer";
  WriteTestFile(viewer, testing::FakeViewer());
  std::string book = folder.path() + "/book";

  Outcome build = RunOnebook({"build", source, "-o", book, "--viewer", viewer});
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(RunOnebook({"list", book}).out, "CHAPTERS/ONE.HTM\nINDEX.HTM\nLOGO.MRVC\nXSE1.MRVC\nXTOC.MRVC\n");
  EXPECT_EQ(RunOnebook({"cat", book, "XSE1.MRVC"}).out, "[cSettings]\r\nhome=index.htm\r\n[PFiles]\r\nUseTOC=1\r\n");
  EXPECT_EQ(RunOnebook({"toc", book}).out, "0\tWelcome\tindex.htm\n0\tChapters\t\n1\tOne\tchapters/one.htm#top\n");
  struct stat info {};
  ASSERT_EQ(stat(book.c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);

  // The same source builds the same bytes.
  std::string again = folder.path() + "/again";
  ASSERT_EQ(RunOnebook({"build", source, "-o", again, "--viewer", viewer}).status, 0);
  EXPECT_EQ(platform::ReadWholeFile(book), platform::ReadWholeFile(again));
}

// With a viewer of realistic size the index fits in its tenth of the book;
// --no-index leaves it out. Both books answer a search alike.
TEST(OnebookBuild, AddsTheSearchIndexUnlessToldNot) {
  TemporaryFolder folder;
  std::string source = folder.path() + "/src";
  WriteTestFile(source + "/index.htm", "<title>Home</title>Welcome, reader");
  WriteTestFile(source + "/a/two.htm", "<TITLE>Two</TITLE>a second page for the reader");
  WriteTestFile(source + "/notes.txt", "notes");
  std::string viewer = folder.path() + "/viewer";
  WriteTestFile(viewer, testing::FakeViewer() + std::string(64 << 10, 'v'));
  std::string with = folder.path() + "/with", without = folder.path() + "/without";
  ASSERT_EQ(RunOnebook({"build", source, "-o", with, "--viewer", viewer}).status, 0);
  ASSERT_EQ(RunOnebook({"build", source, "-o", without, "--viewer", viewer, "--no-index"}).status, 0);
  EXPECT_EQ(RunOnebook({"list", with}).out, "A/TWO.HTM\nINDEX.HTM\nNOTES.TXT\nXIDX.MRVC\n");
  EXPECT_EQ(RunOnebook({"list", without}).out, "A/TWO.HTM\nINDEX.HTM\nNOTES.TXT\n");
  for (const char* query : {"READER", "r, r", "notes", "page for", "absent"})
    EXPECT_EQ(RunOnebook({"search", with, query}).out, RunOnebook({"search", without, query}).out) << query;
  EXPECT_EQ(RunOnebook({"search", with, "reader"}).out, "A/TWO.HTM\tTwo\nINDEX.HTM\tHome\n");
}

TEST(OnebookBuild, ReportsSourceMistakesWithoutWritingABook) {
  struct Case {
    const char* file;
    const char* content;
    const char* message_part;
  } cases[] = {
      {"contents.txt", "Missing = nowhere.htm\n", "nowhere.htm"},
      {"data.mrvc", "x", "reserved"},
      {"INDEX.HTM", "duplicate of index.htm in another case", "same entry"},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    std::string source = folder.path() + "/src";
    WriteTestFile(source + "/index.htm", "home");
    WriteTestFile(source + "/" + c.file, c.content);
    Outcome build = Build(folder, source);
    EXPECT_EQ(build.status, 1) << c.file;
    EXPECT_NE(build.err.find(c.message_part), std::string::npos) << build.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/book"));
  }
}

TEST(OnebookBuild, TakesAnHtmlHelpProjectOrAnEpub) {
  TemporaryFolder folder;
  WriteTestFile(folder.path() + "/help/Help.HHP",
                "[OPTIONS]\r\nContents file=help.hhc\r\nTitle=Help\r\n[FILES]\r\npages\\a.htm\r\n");
  WriteTestFile(folder.path() + "/help/help.hhc",
                "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A\">"
                "<param name=\"Local\" value=\"pages\\a.htm\"></OBJECT><UL><LI><OBJECT type=\"text/sitemap\">"
                "<param name=\"Name\" value=\"B\"><param name=\"Local\" value=\"pages\\b.htm#x\"></OBJECT>"
                "</UL></UL>");
  WriteTestFile(folder.path() + "/help/pages/a.htm", "<a href=b.htm>b</a>");
  WriteTestFile(folder.path() + "/help/pages/b.htm", "b");
  Outcome build = Build(folder, folder.path() + "/help/Help.HHP");
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.err, "");
  std::string book = folder.path() + "/book";
  EXPECT_EQ(RunOnebook({"toc", book}).out, "0\tA\tpages/a.htm\n1\tB\tpages/b.htm#x\n");
  EXPECT_EQ(RunOnebook({"list", book}).out, "PAGES/A.HTM\nPAGES/B.HTM\nXSE1.MRVC\nXTOC.MRVC\n");

  WriteTestFile(folder.path() + "/book.epub",
                testing::ZipBytes({
                    {.name = "mimetype", .content = "application/epub+zip", .deflate = false},
                    {.name = "META-INF/container.xml", .content = "<rootfile full-path=\"book.opf\"/>"},
                    {.name = "book.opf",
                     .content = "<dc:title>E</dc:title><item id=\"n\" href=\"nav.xhtml\" properties=\"nav\"/>"},
                    {.name = "nav.xhtml", .content = "<nav epub:type=\"toc\"><ol><li><a href=\"t/c.xhtml\">C</a>"},
                    {.name = "t/c.xhtml", .content = "<a href=\"missing.xhtml\">gone</a>"},
                }));
  std::string first = platform::ReadWholeFile(book);
  build = Build(folder, folder.path() + "/book.epub");
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.err, "t/c.xhtml: broken link to missing.xhtml\n");
  EXPECT_EQ(RunOnebook({"toc", book}).out, "0\tC\tt/c.xhtml\n");
  EXPECT_EQ(RunOnebook({"list", book}).out, "NAV.XHTML\nT/C.XHTML\nXSE1.MRVC\nXTOC.MRVC\n");
  std::string epub_book = platform::ReadWholeFile(book);
  ASSERT_EQ(Build(folder, folder.path() + "/book.epub").status, 0);
  EXPECT_EQ(platform::ReadWholeFile(book), epub_book);
  EXPECT_NE(first, epub_book);
}

TEST(OnebookBuild, ReportsBrokenLinksAndStrictWritesNothing) {
  TemporaryFolder folder;
  std::string source = folder.path() + "/src";
  WriteTestFile(source + "/index.htm", "<a href=\"Other.HTM#top\">fine</a> <img src=\"pics/gone.png\">");
  WriteTestFile(source + "/other.htm", "<a href=\"#DO#EXIT#\">close</a>");
  WriteTestFile(source + "/book.ini", "[cSettings]\nhome=start.htm\n");
  const std::string report = "index.htm: broken link to pics/gone.png\nbook.ini: broken link to start.htm\n";

  Outcome build = Build(folder, source);
  EXPECT_EQ(build.status, 0);
  EXPECT_EQ(build.err, report);
  std::string written = platform::ReadWholeFile(folder.path() + "/book");

  build = Build(folder, source, {"--strict"});
  EXPECT_EQ(build.status, 1);
  EXPECT_EQ(build.err, report + "onebook: 2 broken links; nothing written (--strict)\n");
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/book"), written);

  WriteTestFile(source + "/pics/gone.png", "png");
  WriteTestFile(source + "/start.htm", "start");
  build = Build(folder, source, {"--strict"});
  EXPECT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.err, "");
}

TEST(OnebookBuild, RefusesHostileOrDamagedEpubsWithoutWritingABook) {
  using testing::ZipBytes;
  const std::string container = "<rootfile full-path=\"b.opf\"/>";
  struct Case {
    std::string epub;
    const char* environment;
    const char* message_part;
  } cases[] = {
      {ZipBytes({{.name = "META-INF/container.xml", .content = container}, {.name = "../../evil.sh", .content = "x"}}),
       "", "refused member \"../../evil.sh\": its name holds a \"..\" part"},
      {ZipBytes({{.name = "META-INF/container.xml", .content = container},
                 {.name = "bomb.xhtml", .content = std::string(3 << 20, ' ')}}),
       "ONEBOOK_MAX_ENTRY_MB=1", "member \"bomb.xhtml\" would inflate to more than 1 MiB"},
      {ZipBytes({{.name = "META-INF/container.xml", .content = container},
                 {.name = "META-INF/encryption.xml",
                  .content = "<EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes256-cbc\"/>"}}),
       "", "it is encrypted (DRM)"},
      {"PK\x03\x04 this is no zip archive at all, only its first four bytes", "", "not a zip archive"},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    WriteTestFile(folder.path() + "/in.epub", c.epub);
    Outcome build = Build(folder, folder.path() + "/in.epub", {}, c.environment);
    EXPECT_EQ(build.status, 1) << c.message_part;
    EXPECT_NE(build.err.find(c.message_part), std::string::npos) << build.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/book"));
  }

  TemporaryFolder folder;
  WriteTestFile(folder.path() + "/notes.txt", "x");
  EXPECT_EQ(Build(folder, folder.path() + "/notes.txt").status, 2);
  EXPECT_EQ(Build(folder, folder.path() + "/absent.epub").status, 2);
}

// A tiny Sphinx project built by Sphinx itself, when it is installed: what
// the generator writes is what authors bring.
class SphinxProject : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v sphinx-build >/dev/null 2>&1") != 0) GTEST_SKIP() << "Sphinx is not installed";
    const std::string source = folder_.path() + "/src";
    WriteTestFile(source + "/conf.py",
                  "project = 'Tiny'\nhtmlhelp_basename = 'tiny'\nepub_basename = 'tiny'\n"
                  "html_copy_source = False\nhtml_show_sourcelink = False\n");
    WriteTestFile(source + "/index.rst",
                  "Tiny\n====\n\n.. toctree::\n\n   intro\n   usage\n\n.. index:: welcome\n");
    WriteTestFile(source + "/intro.rst",
                  "Introduction\n============\n\n.. index:: introduction\n\n.. image:: pic.png\n\n"
                  "Background\n----------\n\nText.\n");
    WriteTestFile(source + "/pic.png", "\x89PNG\r\n\x1a\n");
    WriteTestFile(source + "/usage.rst", "Usage\n=====\n\nSee :doc:`intro`.\n");
  }

  // Runs Sphinx's `builder` into out/; false when Sphinx cannot build it.
  bool Sphinx(const std::string& builder, const std::string& options = {}) {
    std::string command = "sphinx-build -q -b " + builder + " " + options + " " + folder_.path() + "/src " +
                          folder_.path() + "/out >" + folder_.path() + "/sphinx.log 2>&1";
    return std::system(command.c_str()) == 0;
  }

  // Builds `source` and checks that every page of the contents is in the
  // book; gives the contents as `onebook toc` prints them.
  std::string BuildAndCheck(const std::string& source) {
    Outcome build = Build(folder_, source);
    EXPECT_EQ(build.status, 0) << build.err;
    std::string book = folder_.path() + "/book";
    std::string names = "\n" + RunOnebook({"list", book}).out;
    std::string toc = RunOnebook({"toc", book}).out;
    std::vector<std::string> lines;
    text::SplitString(toc, "\n", lines, /*keep_empty=*/false);
    for (const std::string& line : lines) {
      std::string page = line.substr(line.rfind('\t') + 1);
      page = page.substr(0, page.find('#'));
      if (!page.empty()) {
        EXPECT_NE(names.find("\n" + text::UpperCaseAscii(page) + "\n"), std::string::npos) << page;
      }
    }
    return toc;
  }

  TemporaryFolder folder_;
};

TEST_F(SphinxProject, HtmlHelpOutputMakesABook) {
  // Newer Sphinx keeps the builder in an extension of its own.
  if (!Sphinx("htmlhelp") && !Sphinx("htmlhelp", "-D extensions=sphinxcontrib.htmlhelp"))
    GTEST_SKIP() << "Sphinx cannot build HTML Help here: " << platform::ReadWholeFile(folder_.path() + "/sphinx.log");
  std::string toc = BuildAndCheck(folder_.path() + "/out/tiny.hhp");
  EXPECT_NE(toc.find("0\tIntroduction\tintro.html\n1\tBackground\tintro.html#background\n0\tUsage\tusage.html\n"),
            std::string::npos)
      << toc;
  EXPECT_TRUE(toc.ends_with("0\tIndex\tkeyword-index.htm\n")) << toc;
  EXPECT_NE(RunOnebook({"list", folder_.path() + "/book"}).out.find("_IMAGES/PIC.PNG\n"), std::string::npos);
}

TEST_F(SphinxProject, EpubOutputMakesABook) {
  if (!Sphinx("epub")) GTEST_SKIP() << "Sphinx cannot build an EPUB here";
  std::string toc = BuildAndCheck(folder_.path() + "/out/tiny.epub");
  EXPECT_NE(toc.find("0\tIntroduction\tintro.xhtml\n1\tBackground\tintro.xhtml#background\n0\tUsage\tusage.xhtml\n"),
            std::string::npos)
      << toc;
}

}  // namespace
}  // namespace onebook
