// The book's web site for the browser: its JSON, its pages and the reader
// page, asked over a real loopback server as the reader page asks them;
// and the small decisions around it.
#include "serve/book_site.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "httplib.h"

#include "archive/book_image.h"
#include "contents/contents_text.h"
#include "contents/contents_writer.h"
#include "platform/browser_launch.h"
#include "protocol/loopback_server.h"
#include "search/page_search.h"
#include "serve/reader_presence.h"
#include "tests/support/test_support.h"
#include "text/json_text.h"

namespace onebook::serve {
namespace {

using testing::Book;

std::string Contents(std::string_view text) {
  return contents::WriteContentsStream(contents::ParseContentsText(text, {}));
}

// A request in these tests travels from client_ over a socket to server_, whose callback asks
// site_, which reads book_. The entries cover a name with a blank, one in a folder, pages with and
// without a charset, and a picture.
class BookSiteTest : public ::testing::Test {
 protected:
  explicit BookSiteTest(std::string first_page = "")
      : book_(archive::BookImage::FromBytes(Book({
            {"XSE1.MRVC", "[cSettings]\r\nhome=INDEX.HTM\r\nDATA=11111111111111111111111\r\n"
                          "[cInfo]\r\ntitle= A \"quoted\" <book>\r\n"},
            {"XTOC.MRVC", Contents("Welcome = INDEX.HTM\nPart\n    Chapter one = CH 1.HTM#start\n"
                                   "    Deeper\n        Leaf = SUB/LEAF.HTM\nEnd = END.HTM\n")},
            {"INDEX.HTM", "<title>Welcome</title><p>The needle is <a href=\"http://ebook/CH%201.HTM\">here</a>"},
            {"CH 1.HTM", "<meta charset=\"utf-8\"><title>One</title>needle and thread"},
            {"SUB/LEAF.HTM", "<img src=\"HTTP://EBOOK/PIC.PNG\">no match"},
            {"END.HTM", "<title>The end</title>"},
            {"PIC.PNG", "\x89PNG picture bytes"},
        }))),
        site_(book_, first_page),
        server_(book_, [this](std::string_view text) { return site_.Answer(text); }),
        client_("127.0.0.1", server_.port()) {
    // Addresses go out as written, as a browser sends them.
    client_.set_url_encode(false);
  }

  // The path of an address under the server's "/SECRET/".
  std::string At(const std::string& name) const {
    const std::string& base = server_.base_address();
    return base.substr(base.find('/', 7)) + name;
  }
  httplib::Result Get(const std::string& name, httplib::Headers headers = {}) {
    return client_.Get(At(name).c_str(), headers);
  }

  // Members are built in this order, each from those above, and client_ needs the port server_ has
  // taken. They go in reverse, so the server ends before the site and book that its callback
  // reads.
  archive::BookImage book_;
  BookSite site_;
  protocol::LoopbackServer server_;
  httplib::Client client_;
};

TEST_F(BookSiteTest, TellsTheBooksTitleAndFirstPage) {
  auto answer = Get(".onebook/book");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(answer->body,
            "{\"title\":\"A \\\"quoted\\\" \\u003Cbook\\u003E\",\"home\":\"INDEX.HTM\",\"first\":\"INDEX.HTM\","
            "\"sequence\":\"contents\"}");
}

// TEST_F builds a fixture without arguments, so a different first page needs a class that hands
// its name to the base constructor.
class BookSiteNamedPageTest : public BookSiteTest {
 protected:
  BookSiteNamedPageTest() : BookSiteTest("CH 1.HTM") {}
};

TEST_F(BookSiteNamedPageTest, APageNamedAtStartIsShownFirst) {
  auto answer = Get(".onebook/book");
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->body.find("\"home\":\"INDEX.HTM\",\"first\":\"CH%201.HTM\""), std::string::npos) << answer->body;
}

// Depth follows the indent, four blanks to a level: "Leaf", eight blanks in, is at 2. The headings
// "Part" and "Deeper" carry no "page" key at all, rather than an empty one. The "#" in
// "CH%201.HTM#start" stays unescaped, or it would no longer mark a place in the page.
TEST_F(BookSiteTest, ListsTheContentsInContentsOrderWithDepths) {
  auto answer = Get(".onebook/contents");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body,
            "{\"nodes\":["
            "{\"depth\":0,\"caption\":\"Welcome\",\"page\":\"INDEX.HTM\"},"
            "{\"depth\":0,\"caption\":\"Part\"},"
            "{\"depth\":1,\"caption\":\"Chapter one\",\"page\":\"CH%201.HTM#start\"},"
            "{\"depth\":1,\"caption\":\"Deeper\"},"
            "{\"depth\":2,\"caption\":\"Leaf\",\"page\":\"SUB/LEAF.HTM\"},"
            "{\"depth\":0,\"caption\":\"End\",\"page\":\"END.HTM\"}]}");
}

// What onebook search finds for `query`, in its order, under its captions,
// with the words around each first hit, as the site's JSON gives it.
std::string SearchCommandResults(const archive::BookImage& book, const std::string& query) {
  // RankMatches orders a whole list in place, while SearchAllPages hands over one match at a time,
  // so everything is gathered first.
  std::vector<search::PageMatch> matches;
  search::SearchAllPages(book, search::NormalizeQuery(query),
                         [&](const search::PageMatch& match) { matches.push_back(match); });
  search::RankMatches(matches);
  std::string results;
  for (const search::PageMatch& match : matches) {
    results += results.empty() ? "" : ",";
    results += "{\"page\":" + text::JsonString(PageAddress(match.name)) +
               ",\"caption\":" + text::JsonString(match.caption) +
               ",\"before\":" + text::JsonString(match.snippet.before) +
               ",\"hit\":" + text::JsonString(match.snippet.hit) +
               ",\"after\":" + text::JsonString(match.snippet.after) + "}";
  }
  return "{\"results\":[" + results + "]}";
}

TEST_F(BookSiteTest, SearchesAllPagesAsTheSearchCommandDoes) {
  const std::string needle = SearchCommandResults(book_, "needle");
  // If the helper found nothing, the cases below could pass by comparing two empty lists.
  ASSERT_NE(needle, "{\"results\":[]}");
  // Letter case and outer blanks make no difference, and "%20" and "+" both stand for a blank:
  // "%20needle+" becomes " needle " and is then normalized to the same query as "NEEDLE". An empty
  // query gets an empty list.
  const struct {
    const char* query;
    std::string body;
  } cases[] = {
      {"NEEDLE", needle},
      {"%20needle+", needle},
      {"needle+and+thread", SearchCommandResults(book_, "needle and thread")},
      {"haystack", "{\"results\":[]}"},
      {"", "{\"results\":[]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto answer = Get(std::string(".onebook/search?q=") + c.query);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, c.body);
  }
  EXPECT_NE(SearchCommandResults(book_, "needle and thread").find("\"page\":\"CH%201.HTM\""), std::string::npos);
}

TEST(BookSiteSearch, FindsTheWordsInABookOfALegacyCodePage) {
  // A book of Windows-1251 text: "Книга о маяках и кораблях северного моря",
  // a page holding "маяк" (lighthouse) under the title "Маяк".
  const std::string title = "\xCA\xED\xE8\xE3\xE0 \xEE \xEC\xE0\xFF\xEA\xE0\xF5 \xE8 \xEA\xEE\xF0\xE0\xE1\xEB\xFF\xF5 "
                            "\xF1\xE5\xE2\xE5\xF0\xED\xEE\xE3\xEE \xEC\xEE\xF0\xFF";
  // No entry names a code page, so the text itself has to show it; the title holds many more
  // Russian letters than the one word of LIGHT.HTM.
  auto book = archive::BookImage::FromBytes(Book({
      {"XSE1.MRVC", "[cInfo]\r\ntitle=" + title + "\r\n"},
      {"LIGHT.HTM", "<title>\xCC\xE0\xFF\xEA</title>\xEC\xE0\xFF\xEA"},
      {"OTHER.HTM", "<title>Other</title>nothing"},
  }));
  BookSite site(book, "");
  // The query is UTF-8, D0 BC D0 B0 D1 8F D0 BA, while the page stores the word as EC E0 FF EA, so
  // a hit needs both in one encoding.
  std::optional<protocol::OwnAnswer> answer = site.Answer(".onebook/search?q=%D0%BC%D0%B0%D1%8F%D0%BA");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "{\"results\":[{\"page\":\"LIGHT.HTM\",\"caption\":\"\xD0\x9C\xD0\xB0\xD1\x8F\xD0\xBA\","
                          "\"before\":\"\",\"hit\":\"\xD0\xBC\xD0\xB0\xD1\x8F\xD0\xBA\",\"after\":\"\"}]}");
}

TEST_F(BookSiteTest, ServesPagesFromMemoryAndTheRestByRanges) {
  // Lookup ignores letter case, decodes escapes and leaves out "?x=1". A page with its own charset
  // gets none in the header, since a browser would put the header's first. Links to the book's own
  // address become relative to the page that holds them: "./" at the top, "../" from SUB.
  const struct {
    const char* what;
    std::string name;
    int status;
    std::string type;
    std::string body;  // empty: not compared
  } cases[] = {
      {"a page without a charset of its own: the book's",
       "INDEX.HTM", 200, "text/html; charset=UTF-8",
       "<title>Welcome</title><p>The needle is <a href=\"./CH%201.HTM\">here</a>"},
      {"a page with its own charset", "ch%201.htm", 200, "text/html",
       "<meta charset=\"utf-8\"><title>One</title>needle and thread"},
      {"the book's own address made relative in a folder", "SUB/LEAF.HTM?x=1", 200, "text/html; charset=UTF-8",
       "<img src=\"../PIC.PNG\">no match"},
      {"a page the book lacks", "MISSING.HTM", 404, "text/html; charset=utf-8", ""},
      {"a picture", "pic.png", 200, "image/png", "\x89PNG picture bytes"},
      {"the reader page", "", 200, "text/html; charset=utf-8", ""},
      {"the reader's script", ".onebook/reader.js", 200, "text/javascript; charset=utf-8", ""},
      {"an address of the site's it does not have", ".onebook/nothing", 404, "text/plain", "Not Found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = Get(c.name);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->get_header_value("Content-Type"), c.type);
    if (!c.body.empty()) {
      EXPECT_EQ(answer->body, c.body);
    }
    // With no such header a browser keeps the answer from scripts of other origins, so errors must
    // go without it too.
    EXPECT_FALSE(answer->has_header("Access-Control-Allow-Origin"));
  }
  EXPECT_NE(Get("MISSING.HTM")->body.find("This book holds no page named \"MISSING.HTM\""), std::string::npos);
  EXPECT_NE(Get("")->body.find("reader.js"), std::string::npos);
  // Entries other than pages still go out by ranges.
  auto piece = Get("PIC.PNG", {{"Range", "bytes=1-3"}});
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->status, 206);
  // Ranges count from 0 and include both ends. Byte 0 of the picture is 0x89, so 1-3 is "PNG".
  EXPECT_EQ(piece->body, "PNG");
}

TEST_F(BookSiteTest, RefusesTheSitesAddressesToOthers) {
  const std::string port = std::to_string(server_.port());
  const std::string secret = At("").substr(1, 32);
  // A wrong path or secret is answered with 404, a right one under a foreign Host or Origin with
  // 403. The Host case keeps the true port, so only the name differs.
  const struct {
    const char* what;
    std::string target;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"the reader's own request", At(".onebook/contents"), {}, 200},
      {"no secret", "/.onebook/contents", {}, 404},
      {"a wrong secret", "/" + std::string(32, 'a') + "/.onebook/search?q=needle", {}, 404},
      {"another host", At(".onebook/contents"), {{"Host", "attacker.example:" + port}}, 403},
      {"another origin", At(".onebook/search?q=needle"), {{"Origin", "http://attacker.example"}}, 403},
      {"a path climbing out", At("SUB/../INDEX.HTM"), {}, 404},
      {"an escaped path climbing out", At(".onebook/%2e%2e/" + secret + "/INDEX.HTM"), {}, 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = client_.Get(c.target.c_str(), c.headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->get_header_value("Content-Type") == "application/json", c.status == 200);
  }
}

TEST_F(BookSiteTest, HeartbeatsKeepTheReaderPresent) {
  EXPECT_FALSE(site_.presence().Gone());
  auto answer = Get(".onebook/heartbeat?page=p1&state=leaving");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 204);
  // Gone takes the time to judge by, so nothing has to wait. This moment is read after the answer,
  // hence after the heartbeat, and the extra second carries it past the limit.
  auto later = ReaderPresence::Clock::now() + ReaderPresence::kLeavingSilence + std::chrono::seconds(1);
  EXPECT_TRUE(site_.presence().Gone(later));
}

TEST(ReaderPresence, EndsOnceEveryPageHasFallenSilent) {
  using State = ReaderPresence::PageState;
  using std::chrono::seconds;
  const auto t0 = ReaderPresence::Clock::time_point{};
  struct Beat {
    const char* page;
    State state;
    int at;
  };
  // Cases sit on both sides of each limit, and reaching it counts as gone: 120 seconds from the
  // start with no page, 30 after a shown or leaving beat, 180 after a hidden one. The last beat of
  // a page decides, so leaving at 11 ends at 41 what hidden at 10 would have kept until 190. Of
  // two pages the later limit holds: 40 and 60 leave a reader at 50.
  const struct {
    const char* what;
    std::vector<Beat> beats;
    int asked_at;
    bool gone;
  } cases[] = {
      {"no page yet, the browser still starting", {}, 119, false},
      {"no page ever came", {}, 120, true},
      {"a shown page, beating", {{"a", State::kShown, 100}}, 129, false},
      {"a shown page, silent", {{"a", State::kShown, 100}}, 130, true},
      {"a hidden page beats once a minute", {{"a", State::kHidden, 10}}, 189, false},
      {"a hidden page, silent for long", {{"a", State::kHidden, 10}}, 190, true},
      {"a closed page", {{"a", State::kHidden, 10}, {"a", State::kLeaving, 11}}, 41, true},
      {"a reload: the new page beats", {{"a", State::kLeaving, 10}, {"b", State::kShown, 11}}, 40, false},
      {"two pages, one silent", {{"a", State::kShown, 10}, {"b", State::kShown, 30}}, 50, false},
      {"two pages, both silent", {{"a", State::kShown, 10}, {"b", State::kShown, 30}}, 60, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReaderPresence presence(t0);
    for (const Beat& beat : c.beats) presence.Heard(beat.page, beat.state, t0 + seconds(beat.at));
    EXPECT_EQ(presence.Gone(t0 + seconds(c.asked_at)), c.gone);
  }
  EXPECT_EQ(ReaderPresence::StateNamed("hidden"), State::kHidden);
  EXPECT_EQ(ReaderPresence::StateNamed("anything"), State::kShown);
}

TEST(PageAddress, EscapesWhatCannotStandInAnAddressAndKeepsNamesInTheBook) {
  // "#", "?" and "%" keep their meaning in an address, so "A%20B.HTM" is not escaped twice. A name
  // that reads like a scheme or starts with "//" would lead out of the book, and "./" in front
  // makes it a path again. Empty stays empty.
  const struct {
    std::string name;
    std::string address;
  } cases[] = {
      {"INDEX.HTM", "INDEX.HTM"},
      {"MY PAGE.HTM#part two", "MY%20PAGE.HTM#part%20two"},
      {"A%20B.HTM?x=1", "A%20B.HTM?x=1"},
      {"CAF\xC3\xA9.HTM", "CAF%C3%A9.HTM"},
      {"Q\"<'>.HTM", "Q%22%3C%27%3E.HTM"},
      {"javascript:alert(1)", "./javascript:alert(1)"},
      {"//elsewhere.example/x", ".///elsewhere.example/x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PageAddress(c.name), c.address) << c.name;
}

TEST(DeclaresCharset, ByMarkMetaOrXmlDeclaration) {
  EXPECT_TRUE(DeclaresCharset("\xEF\xBB\xBF<p>x"));
  EXPECT_TRUE(DeclaresCharset("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=windows-1251\">"));
  EXPECT_TRUE(DeclaresCharset("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><html>"));
  EXPECT_FALSE(DeclaresCharset("<html><p>no declaration</p>"));
  // Only a declaration near the start counts; 2000 blanks put this one too far down.
  EXPECT_FALSE(DeclaresCharset(std::string(2000, ' ') + "<meta charset=\"utf-8\">"));
}

TEST(JsonString, GivesValidJsonForAnyBytes) {
  // Markup characters and U+2028 are valid in JSON but escaped all the same, which lets the text
  // stand inside a script as well. Bytes that are not UTF-8 become U+FFFD one by one: the overlong
  // C0 AF gives two, the surrogate ED A0 80 three.
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a \"b\" \\ c", "\"a \\\"b\\\" \\\\ c\""},
      {"tab\there\n\x01", "\"tab\\u0009here\\u000A\\u0001\""},
      {"</script>&", "\"\\u003C/script\\u003E\\u0026\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x96", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x96\""},
      {"line\xE2\x80\xA8sep", "\"line\\u2028sep\""},
      {"cp1252 \xE9t\xE9", "\"cp1252 \xEF\xBF\xBDt\xEF\xBF\xBD\""},
      {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(text::JsonString(c.text), c.json) << c.text;
}

TEST(BrowserCommands, TakesBrowserListThenTheDesktopHandler) {
  using Commands = std::vector<std::vector<std::string>>;
  const std::string a = "http://127.0.0.1:1/s/";
  EXPECT_EQ(platform::BrowserCommands("", a), (Commands{{"xdg-open", a}}));
  EXPECT_EQ(platform::BrowserCommands("firefox", a), (Commands{{"firefox", a}, {"xdg-open", a}}));
  // ":" separates commands, and the empty piece in "::" makes none. The address replaces "%s", or
  // is added at the end where there is none, as for lynx. The desktop's handler comes last, as the
  // fallback.
  EXPECT_EQ(platform::BrowserCommands("chromium --incognito %s::lynx", a),
            (Commands{{"chromium", "--incognito", a}, {"lynx", a}, {"xdg-open", a}}));
  EXPECT_EQ(platform::BrowserCommands("w3m --url=%s", a), (Commands{{"w3m", "--url=" + a}, {"xdg-open", a}}));
}

}  // namespace
}  // namespace onebook::serve
