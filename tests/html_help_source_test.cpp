/*
 * Checks how a help project on disk (.hhp, .hhc and .hhk files) is turned into a SourceBook, and
 * how the book's settings text is generated. The fixture writes one complete project into a
 * temporary folder, and each Read() builds a new book from it, so a test may add files and read
 * again. Settings usually take a round trip: the text, or the book's "XSE1.MRVC" entry, goes
 * through settings::ReadBookSettings and the values that come out are compared. Tests outside the
 * fixture write small projects of their own or call the functions directly.
 */
#include "sources/html_help_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sources/generated_settings.h"
#include "sources/html_help_project.h"
#include "sources/outline.h"
#include "settings/book_options.h"
#include "settings/book_settings.h"
#include "tests/source_book_support.h"
#include "tests/support/test_support.h"

namespace onebook::sources {
namespace {

using testing::ContentsOutline;
using testing::EntryContent;
using testing::EntryNames;
using testing::TemporaryFolder;
using testing::WriteTestFile;

// A project as Windows tools write one: CR LF lines, backslash paths, a
// title and a caption in windows-1252, a window of 800 by 600.
class HtmlHelpProjectSource : public ::testing::Test {
 protected:
  // The files test the selection: last.htm is missing from [FILES] but named by the contents, the
  // picture, style sheet and background are reached through references alone, and Guide.stp and
  // unused.htm are named nowhere. Some names also differ in case from the disk, as "Second.htm"
  // and "second.htm".
  void SetUp() override {
    const std::string& root = folder_.path();
    // The window's rectangle gives edges, not sizes: [10,20,810,620] is 810 - 10 = 800 wide and
    // 620 - 20 = 600 high.
    WriteTestFile(root + "/Guide.hhp",
                  "[OPTIONS]\r\nCompiled file=guide.chm\r\nContents file=Guide.hhc\r\nIndex file=Guide.hhk\r\n"
                  "Default topic=html\\Intro.htm\r\nLanguage=0x40c French (France)\r\nTitle=Caf\xE9 Guide\r\n"
                  "Default Window=main\r\n\r\n[WINDOWS]\r\n"
                  "main=\"Window\",\"Guide.hhc\",,\"html\\Intro.htm\",,,,,,0x63520,220,0x10384e,[10,20,810,620],,,,,,,0\r\n"
                  "\r\n[FILES]\r\nhtml\\Intro.htm\r\nhtml\\Second.htm\r\nmissing\\gone.htm\r\n");
    // One name mixes an entity with the raw byte E9, so it needs both entity decoding and the code
    // page. "Part & Parcel" has no Local and becomes a heading; the site properties object is no
    // entry at all.
    WriteTestFile(root + "/Guide.hhc",
                  "<HTML><HEAD><!-- Sitemap 1.0 --></HEAD><BODY>\r\n"
                  "<OBJECT type=\"text/site properties\"><param name=\"ImageType\" value=\"Folder\"></OBJECT>\r\n"
                  "<UL>\r\n"
                  "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Intro\">"
                  "<param name=\"Local\" value=\"html\\Intro.htm\"></OBJECT>\r\n"
                  "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Part &amp; Parcel\"></OBJECT>\r\n"
                  "<UL>\r\n"
                  "  <LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Second &eacute;t\xE9\">"
                  "<param name=\"Local\" value=\"html\\second.htm#Part\"></OBJECT>\r\n"
                  "  <UL><LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Web\">"
                  "<param name=\"Local\" value=\"http://example.org/\"></OBJECT></UL>\r\n"
                  "</UL>\r\n"
                  "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Last\">"
                  "<param name=\"Local\" value=\"html/last.htm\"></OBJECT>\r\n"
                  "</UL></BODY></HTML>\r\n");
    WriteTestFile(root + "/Guide.hhk",
                  "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"alpha\">"
                  "<param name=\"Local\" value=\"html\\Intro.htm\"></OBJECT>\r\n"
                  "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"beta &lt;b&gt;\">"
                  "<param name=\"Name\" value=\"First\"><param name=\"Local\" value=\"html\\Intro.htm#b\">"
                  "<param name=\"Local\" value=\"html\\last.htm\"></OBJECT>\r\n"
                  "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"sub\">"
                  "<param name=\"Local\" value=\"html\\second.htm\"></OBJECT></UL></UL>\r\n");
    WriteTestFile(root + "/Guide.stp", "a\r\nthe\r\n");
    // Starts a chain: the page leads to style.css, and that to bg.png, so style sheets must be
    // searched for references as well.
    WriteTestFile(root + "/html/Intro.htm",
                  "<link rel=stylesheet href=style.css><img src=\"..\\images\\Pic.gif\"><a href=Second.htm>2</a>");
    // A link to one of the project's own files: Guide.hhc must neither become an entry nor count
    // as a broken link.
    WriteTestFile(root + "/html/second.htm", "<a href=\"../Guide.hhc\">the contents file</a>");
    WriteTestFile(root + "/html/last.htm", "last");
    WriteTestFile(root + "/html/style.css", "body { background: url(bg.png) }");
    WriteTestFile(root + "/html/bg.png", "png");
    WriteTestFile(root + "/images/pic.gif", "gif");
    WriteTestFile(root + "/unused.htm", "nobody links here");
  }

  SourceBook Read() { return ReadHtmlHelpSource(folder_.path() + "/Guide.hhp"); }

  TemporaryFolder folder_;
};

TEST_F(HtmlHelpProjectSource, ListedAndReferencedFilesBecomeTheBook) {
  SourceBook book = Read();
  EXPECT_EQ(EntryNames(book),
            (std::vector<std::string>{"HTML/BG.PNG", "HTML/INTRO.HTM", "HTML/LAST.HTM", "HTML/SECOND.HTM",
                                      "HTML/STYLE.CSS", "IMAGES/PIC.GIF", "KEYWORD-INDEX.HTM", "XKEY.MRVC",
                                      "XSE1.MRVC", "XTOC.MRVC"}));
  EXPECT_EQ(book.source_names.at("IMAGES/PIC.GIF"), "images/pic.gif");
  EXPECT_EQ(book.broken_links, (std::vector<BrokenLink>{{"Guide.hhp", "missing/gone.htm"}}));
  EXPECT_EQ(book.contents_origin, "Guide.hhc");
  EXPECT_EQ(book.settings_origin, "Guide.hhp");
}

// Each item reads "level name = address". A heading has no address, and neither has "Web", whose
// target lies outside the book. The generated index page follows as the last item, at level 0.
TEST_F(HtmlHelpProjectSource, ContentsKeepTheSitemapsTreeThenTheIndex) {
  EXPECT_EQ(ContentsOutline(Read()),
            "0 Intro = html/Intro.htm|0 Part & Parcel|1 Second \u00e9t\u00e9 = html/second.htm#Part|2 Web"
            "|0 Last = html/last.htm|0 Index = keyword-index.htm");
}

// The keywords also go into their own entry, for the viewer's index.
TEST_F(HtmlHelpProjectSource, IndexKeywordsBecomeTheKeywordEntry) {
  // A line holds the level, the keyword, then pairs of title and address, separated by tabs. An
  // untitled target keeps its empty title field, hence the two tabs before html/last.htm.
  EXPECT_EQ(EntryContent(Read(), "XKEY.MRVC"),
            "onebook keywords 1\n"
            "0\talpha\t\thtml/Intro.htm\n"
            "0\tbeta <b>\tFirst\thtml/Intro.htm#b\t\thtml/last.htm\n"
            "1\tsub\t\thtml/second.htm\n");
}

// A keyword with one untitled target becomes the link itself. With several it stands before a
// list, where a target without a title shows its number: "beta" has "First", then "2".
TEST_F(HtmlHelpProjectSource, IndexBecomesALinkedPage) {
  std::string page = EntryContent(Read(), "KEYWORD-INDEX.HTM");
  EXPECT_NE(page.find("<li><a href=\"html/Intro.htm\">alpha</a>"), std::string::npos) << page;
  EXPECT_NE(page.find("<li>beta &lt;b&gt;: <a href=\"html/Intro.htm#b\">First</a>, <a href=\"html/last.htm\">2</a>"
                      "<ul>\n<li><a href=\"html/second.htm\">sub</a></li>\n</ul></li>"),
            std::string::npos)
      << page;
  // A file of the project already has the page's name.
  WriteTestFile(folder_.path() + "/keyword-index.htm", "mine");
  // The link is what brings the author's page into the book, since an unreferenced file stays out.
  // With the name taken, the generated page moves to "KEYWORD-INDEX-2.HTM".
  WriteTestFile(folder_.path() + "/html/last.htm", "<a href=../Keyword-Index.htm>the author's index</a>");
  SourceBook book = Read();
  EXPECT_EQ(EntryContent(book, "KEYWORD-INDEX.HTM"), "mine");
  EXPECT_NE(EntryContent(book, "KEYWORD-INDEX-2.HTM").find("alpha"), std::string::npos);
}

TEST_F(HtmlHelpProjectSource, SettingsComeFromTheProjectWithBookIniOverThem) {
  settings::BookSettings settings = settings::ReadBookSettings(EntryContent(Read(), "XSE1.MRVC"));
  EXPECT_EQ(settings.BookTitle, "Caf\u00e9 Guide");
  EXPECT_EQ(settings.HomePage, "html/Intro.htm");
  EXPECT_EQ(settings.OptionString, UsableBookOptions());
  EXPECT_EQ(settings.window_width, 800);
  EXPECT_EQ(settings.window_height, 600);
  EXPECT_TRUE(settings.UseTOC);
  EXPECT_TRUE(settings.UseTOCauto);

  // The width is also read from [cEve], yet must still be the project's 800: book.ini replaces
  // single keys, not whole sections.
  WriteTestFile(folder_.path() + "/book.ini", "[cinfo]\ntitle=Own title\n[cEve]\nbookmark=1\n");
  settings = settings::ReadBookSettings(EntryContent(Read(), "XSE1.MRVC"));
  EXPECT_EQ(settings.BookTitle, "Own title");
  EXPECT_TRUE(settings.BookmarkEnabled);
  EXPECT_EQ(settings.window_width, 800);
  EXPECT_EQ(settings.HomePage, "html/Intro.htm");
}

// Projects made to take over the book built from them, or to exhaust the
// builder: each is refused with a message naming what it holds, or built
// without what it tried.
TEST(HtmlHelpProject, HostileProjectsAreRefusedOrMadeHarmless) {
  // The limit cases go one past the limit: kMaxOutlineItems + 1 siblings in one list, or
  // kMaxOutlineDepth + 1 lists opened and not closed, each inside the last.
  auto repeated = [](const std::string& text, size_t times) {
    std::string copies;
    for (size_t i = 0; i < times; ++i) copies += text;
    return copies;
  };
  const std::string item = "<LI><OBJECT type=text/sitemap><param name=Name value=x></OBJECT>";
  const std::string with_contents = "[OPTIONS]\nContents file=t.hhc\nDefault topic=a.htm\nTitle=T\n";
  struct Case {
    const char* what;
    std::string project;
    std::string contents;  // t.hhc
    const char* error;     // "" when the book is made
  } cases[] = {
      {"a home page named with an escape", "[OPTIONS]\nDefault topic=a\x1B[2J.htm\nTitle=T\n", "",
       "\"p.hhp\": the home page \"a\x1B[2J.htm\" holds a control character"},
      {"a window's home page with a vertical tab", "[WINDOWS]\nw=\"T\",,,\"a\x0B.htm\"\n", "",
       "holds a control character"},
      {"a title with control characters", "[OPTIONS]\nDefault topic=a.htm\nTitle=T\x07\x1B]0;x\x07\n", "", ""},
      {"more contents items than a book holds", with_contents, "<UL>" + repeated(item, kMaxOutlineItems + 1),
       "t.hhc: the contents list more than 250000 entries"},
      {"contents nested deeper than a book's", with_contents, repeated("<UL>" + item, kMaxOutlineDepth + 1),
       "t.hhc: the contents nest deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    WriteTestFile(folder.path() + "/p.hhp", c.project);
    WriteTestFile(folder.path() + "/t.hhc", c.contents);
    // Written for each case, so the accepted project has its home page. The script asks for a
    // command, which is why link_commands is checked below.
    WriteTestFile(folder.path() + "/a.htm", "<script>location.href = '#DO#OPEN#/bin/sh'</script>");
    std::string error = "no error";
    SourceBook book;
    try {
      book = ReadHtmlHelpSource(folder.path() + "/p.hhp");
    } catch (const SourceError& refused) {
      error = refused.what();
    }
    if (*c.error != '\0') {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
      continue;
    }
    ASSERT_EQ(error, "no error") << c.what;
    settings::BookSettings read = settings::ReadBookSettings(EntryContent(book, "XSE1.MRVC"));
    // Only the title case gets this far, so its values are written out here. Each control
    // character turns into a blank and the ends are trimmed: "T\x07\x1B]0;x\x07" gives "T", two
    // blanks, "]0;x".
    EXPECT_EQ(read.BookTitle, "T  ]0;x") << c.what;
    EXPECT_EQ(read.HomePage, "a.htm") << c.what;
    // A help project's scripts were written for another viewer.
    EXPECT_FALSE(read.link_commands) << c.what;
  }
}

// With no [OPTIONS] section, title and home page come from the window. A right edge of -5 against
// a left edge of 0 gives no usable width, so the default is taken. The absent contents file is
// reported as broken, and without contents there is no XTOC.MRVC and UseTOC stays off.
TEST(HtmlHelpProject, WindowStandsInForMissingOptions) {
  TemporaryFolder folder;
  WriteTestFile(folder.path() + "/p.hhp",
                "[WINDOWS]\nw=\"Window caption\",\"absent.hhc\",,\"start.htm\",,,,,,,,,[0,0,-5,10]\n");
  WriteTestFile(folder.path() + "/start.htm", "start");
  SourceBook book = ReadHtmlHelpSource(folder.path() + "/p.hhp");
  EXPECT_EQ(EntryNames(book), (std::vector<std::string>{"START.HTM", "XSE1.MRVC"}));
  EXPECT_EQ(book.broken_links, (std::vector<BrokenLink>{{"p.hhp", "absent.hhc"}}));
  settings::BookSettings settings = settings::ReadBookSettings(EntryContent(book, "XSE1.MRVC"));
  EXPECT_EQ(settings.BookTitle, "Window caption");
  EXPECT_EQ(settings.HomePage, "start.htm");
  EXPECT_EQ(settings.window_width, GeneratedSettings::kDefaultWidth);
  EXPECT_FALSE(settings.UseTOC);
}

// The primary language alone does not settle it: 0x404 and 0x804 share their low ten bits yet give
// CP950 and CP936, and 0x41A and 0xC1A give CP1250 and CP1251. A language of 0 falls back to
// CP1252.
TEST(HtmlHelpProject, LanguageGivesTheCodePage) {
  struct Case {
    uint32_t lcid;
    const char* code_page;
  } cases[] = {{0x409, "CP1252"}, {0, "CP1252"},     {0x419, "CP1251"}, {0x405, "CP1250"}, {0x411, "CP932"},
               {0x804, "CP936"},  {0x404, "CP950"},  {0xC1A, "CP1251"}, {0x41A, "CP1250"}, {0x41F, "CP1254"},
               {0x408, "CP1253"}, {0x40D, "CP1255"}, {0x401, "CP1256"}, {0x426, "CP1257"}, {0x41E, "CP874"}};
  for (const Case& c : cases) EXPECT_EQ(CodePageOfLanguage(c.lcid), c.code_page) << std::hex << c.lcid;
}

TEST(GeneratedSettings, BookIniKeysWinKeyByKey) {
  GeneratedSettings settings;
  settings.title = "Generated";
  settings.home = "index.htm";
  settings.has_contents = true;
  // "width=1" stands before the first section and counts for nothing, while " Width = 500" matches
  // despite its case and blanks, so [CEVE] gains only the height. Missing keys go right after the
  // header of the first section of that name; sections that book.ini lacks are appended. LF
  // becomes CR LF.
  std::string text = SettingsText(settings,
                                  "; mine\nwidth=1\n[CEVE]\n Width = 500\n[cInfo]\nauthor=Me\n[cInfo]\ntitle=Lost\n");
  EXPECT_EQ(text,
            "; mine\r\nwidth=1\r\n"
            "[CEVE]\r\nheight=768\r\n Width = 500\r\n"
            "[cInfo]\r\ntitle=Generated\r\nauthor=Me\r\n[cInfo]\r\ntitle=Lost\r\n"
            "[cSettings]\r\nDATA=" + UsableBookOptions() + "\r\nhome=index.htm\r\nlinkCommands=0\r\n"
            "[PFiles]\r\nUseTOC=1\r\nUseTOCauto=1\r\n");
  settings::BookSettings read = settings::ReadBookSettings(text);
  EXPECT_EQ(read.window_width, 500);
  // The first [cInfo] wins, so the title added there is read and "Lost" is not.
  EXPECT_EQ(read.BookTitle, "Generated");
}

TEST(GeneratedSettings, KeysGoWhereTheViewerReadsThem) {
  // The viewer reads only the start of this line, which opens no section:
  // keys written under it would be lost.
  std::string cut_section = "[cEve" + std::string(settings::SettingsText::kMaxLineLength, ' ') + "]";
  // The blanks push the closing bracket past kMaxLineLength. The generated keys therefore need a
  // section header of their own for the sizes to be read back.
  std::string text = SettingsText(GeneratedSettings{}, cut_section + "\nstart=Hi\n");
  settings::BookSettings read = settings::ReadBookSettings(text);
  EXPECT_EQ(read.window_width, GeneratedSettings::kDefaultWidth);
  EXPECT_EQ(read.window_height, GeneratedSettings::kDefaultHeight);
}

// Names and titles from a source go into the settings one line each: none
// of them can write a key of its own.
TEST(GeneratedSettings, NoValueCarriesAControlCharacter) {
  // The two values are treated differently: a home page with a control character is refused, while
  // a title has each one replaced by a blank. "T\r\n[cTool]" reads back as "T  [cTool]" on one
  // line, with a blank each for CR and LF.
  struct Case {
    std::string home;
    std::string title;
    const char* error;       // the message, or "" when the text is written
    const char* read_title;  // the title the viewer reads from it
  } cases[] = {
      {"OEBPS/a\r\nstart=Boom\r\nbookmark=1.xhtml", "T", "the home page \"OEBPS/a\r\nstart=Boom\r\nbookmark=1.xhtml\" holds a control character", ""},
      {"a\rlogoURL=file:///bin/sh", "T", "holds a control character", ""},
      {"a\x1B[2J.htm", "T", "the home page \"a\x1B[2J.htm\"", ""},
      {"a\x7F.htm", "T", "holds a control character", ""},
      {"a.htm", "T\r\n[cTool]\r\nlogoURL=file:///bin/sh\r\n[cEve]\nstart=Boom", "",
       "T  [cTool]  logoURL=file:///bin/sh  [cEve] start=Boom"},
      {"a.htm", "\t\x01 ", "", "MORVEL eBook"},  // nothing left: no title written
      {"caf\xC3\xA9 \xE2\x80\xA8.htm", "Caf\xC3\xA9", "", "Caf\xC3\xA9"},  // UTF-8 is no control character
  };
  for (const Case& c : cases) {
    GeneratedSettings generated;
    generated.home = c.home;
    generated.title = c.title;
    std::string text;
    try {
      text = SettingsText(generated, "");
    } catch (const SourceError& error) {
      EXPECT_NE(std::string(c.error), "") << c.home << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
      continue;
    }
    EXPECT_EQ(std::string(c.error), "") << c.home;
    for (size_t i = 0; i < text.size(); ++i) {
      // Unsigned, or UTF-8 bytes from 0x80 up would be negative where char is signed, and fail the
      // range check below.
      auto byte = static_cast<unsigned char>(text[i]);
      // CR and LF pass only as a pair: the first compare accepts the CR, the second the LF after
      // it. A lone one fails.
      bool line_end = text.compare(i, 2, "\r\n") == 0 || (i > 0 && text.compare(i - 1, 2, "\r\n") == 0);
      EXPECT_TRUE(line_end || (byte >= 0x20 && byte != 0x7F)) << c.title << " at " << i;
    }
    settings::BookSettings read = settings::ReadBookSettings(text);
    EXPECT_EQ(read.BookTitle, c.read_title);
    EXPECT_EQ(read.HomePage, c.home);
    EXPECT_EQ(read.StartMessage, "");
    EXPECT_EQ(read.logoURL, "");
    EXPECT_FALSE(read.BookmarkEnabled);
  }
}

TEST(GeneratedSettings, LinkCommandsAreOffUnlessBookIniTurnsThemOn) {
  struct Case {
    std::string book_ini;
    bool on;
  } cases[] = {
      {"", false},
      {"[cInfo]\ntitle=Mine\n", false},
      {"[cSettings]\nlinkCommands=1\n", true},
      {"[CSETTINGS]\nLINKCOMMANDS = 1\n", true},
      {"[cSettings]\nlinkCommands=0\n", false},
  };
  // The generator writes linkCommands=0 unless book.ini already has the key; section and key are
  // matched whatever their letter case.
  for (const Case& c : cases)
    EXPECT_EQ(settings::ReadBookSettings(SettingsText(GeneratedSettings{}, c.book_ini)).link_commands, c.on)
        << c.book_ini;
}

// The whole struct is compared, so an option not set in `wanted` must decode to its default value.
TEST(GeneratedSettings, OptionsMakeAUsableBook) {
  settings::BookOptions options = settings::DecodeOptionString(UsableBookOptions());
  settings::BookOptions wanted;
  wanted.given = true;
  wanted.shows_button.fill(true);
  wanted.back_next = settings::BackNextMode::kHistory;
  wanted.frame.border = settings::WindowBorder::kSizeable;
  wanted.frame.start = settings::WindowStart::kCentred;
  EXPECT_EQ(options, wanted);
}

}  // namespace
}  // namespace onebook::sources
