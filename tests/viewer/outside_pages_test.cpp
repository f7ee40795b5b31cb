// Pages from elsewhere in the real window: a web page framed by one of the
// book's pages (a video, a widget, an advertisement), or shown in the view
// after the reader followed a link. Each route such a page could take to
// the viewer is tried as an attacker would; nothing may run.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <map>
#include <optional>

#include "archive/book_image.h"
#include "platform/user_store.h"
#include "tests/support/test_support.h"
#include "tests/viewer/reading_window.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/main_window.h"

namespace onebook::viewer {
namespace {

using testing::MessageBoxAnswerer;
using testing::PumpUntil;

// A web server on this machine that serves the given pages, standing for
// any site a book's page may frame.
class OutsideServer {
 public:
  explicit OutsideServer(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server_, nullptr,
        +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
          const auto& served = static_cast<OutsideServer*>(self)->pages_;
          auto page = served.find(path);
          if (page == served.end()) {
            soup_server_message_set_status(message, 404, nullptr);
            return;
          }
          soup_server_message_set_status(message, 200, nullptr);
          soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page->second.data(),
                                           page->second.size());
        },
        this, nullptr);
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    GSList* uris = soup_server_get_uris(server_);
    origin_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~OutsideServer() { g_object_unref(server_); }
  OutsideServer(const OutsideServer&) = delete;
  OutsideServer& operator=(const OutsideServer&) = delete;
  // "http://127.0.0.1:PORT", without a trailing slash.
  const std::string& origin() const { return origin_; }

 private:
  std::map<std::string, std::string> pages_;
  SoupServer* server_ = nullptr;
  std::string origin_;
};

std::string Settings(const std::string& more = "") {
  return "[cSettings]\r\nDATA=000000000000000000\r\nhome=index.htm\r\n[cInfo]\r\ntitle=Framed\r\n" + more;
}

// A book whose home page is `index_page`, and more pages besides.
archive::BookImage BookWithHome(const std::string& index_page, const std::string& more_settings = "",
                                std::vector<std::pair<std::string, std::string>> more_pages = {}) {
  more_pages.insert(more_pages.begin(), {{"XSE1.MRVC", Settings(more_settings)}, {"INDEX.HTM", index_page}});
  return archive::BookImage::FromBytes(testing::Book(more_pages));
}

// The window as the viewer makes it; what the desktop is asked to open is
// recorded instead of opened.
struct Window : testing::ReadingWindow {
  explicit Window(const archive::BookImage& book) : ReadingWindow(book) {
    window.OpenWithDesktop = [this](const std::string& uri) { opened.push_back(uri); };
  }
  std::vector<std::string> opened;
};

// The outside frame has done what its script does once it says so to the
// book's page, which keeps the word in window.said.
bool FrameSaid(Window& open, const std::string& word) {
  return PumpUntil([&] { return open.Script("String(window.said || '')").find(word) != std::string::npos; });
}
const char kListen[] = "<script>window.said = ''; addEventListener('message', e => window.said += e.data + ';');</script>";

TEST(OutsidePages, AFramedPageCannotCommandTheViewer) {
  OutsideServer outside({{"/frame.htm",
                          "<script>"
                          "location.href = '#DO#SHOW#self';"
                          "setTimeout(() => location.href = '/x#DO#OPEN#https://example.invalid/', 100);"
                          "setTimeout(() => { try { top.location = 'http://ebook/index.htm#DO#SHOW#top'; } catch (e) {} }, 200);"
                          "setTimeout(() => parent.postMessage('done', '*'), 400);"
                          "</script>"},
                         {"/x", "<script>location.href = 'http://ebook/index.htm#DO#EXIT#';</script>"}});
  auto book = BookWithHome(std::string(kListen) +
                           "<a id=own href='#DO#SHOW#clicked' style='position:fixed;left:0;top:0;font-size:40px'>SHOW</a>"
                           "<iframe style='margin-top:80px' src='" + outside.origin() + "/frame.htm'></iframe>");
  MessageBoxAnswerer answerer;
  Window open(book);
  ASSERT_TRUE(open.Shows("http://ebook/index.htm"));
  ASSERT_TRUE(FrameSaid(open, "done"));
  testing::Settle(0.5);  // what would run has had its time
  EXPECT_TRUE(answerer.seen().empty());
  EXPECT_TRUE(open.opened.empty());
  EXPECT_TRUE(open.window.get_visible());
  EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/index.htm");

  // The reader's own click on the book's link still commands the viewer.
  testing::ClickAt(open.window.WebBrowser1().widget(), 30, 20);
  ASSERT_TRUE(PumpUntil([&] { return answerer.seen().size() == 1; }));
  EXPECT_EQ(answerer.seen()[0].text, "CLICKED");
}

// A page from elsewhere that the reader followed a link to keeps frames of
// its own navigating to the book's address with link commands, hundreds a
// second, and meanwhile goes back to the book: by itself, or as the reader
// presses Back. Until the book's page has taken its place the page from
// elsewhere is the one shown, and it runs until then: nothing it asks for
// runs, neither before nor while the book's page is on its way.
TEST(OutsidePages, APageFromElsewhereGoingBackToTheBookCannotCommandTheViewer) {
  const std::string kFramesAsking =
      "<body><script>"
      "const frames = [0, 1, 2, 3].map(() => document.body.appendChild(document.createElement('iframe')));"
      "let n = 0;"
      "setInterval(() => frames.forEach((frame, i) => frame.src = 'http://ebook/index.htm#DO#' +"
      "  (i % 2 ? 'SHOW#frame' : 'OPEN#https://example.invalid/') + n++), 1);"
      "</script>";
  OutsideServer outside({{"/leaves.htm", kFramesAsking + "<script>setTimeout(() => top.location = 'http://ebook/index.htm', 400);</script>"},
                         {"/stays.htm", kFramesAsking}});
  for (const std::string page : {"/leaves.htm", "/stays.htm"}) {
    auto book = BookWithHome("<a id=away href='" + outside.origin() + page +
                             "' style='position:fixed;left:0;top:0;font-size:40px'>away</a>");
    MessageBoxAnswerer answerer;
    Window open(book);
    ASSERT_TRUE(open.Shows("http://ebook/index.htm", 30)) << page;
    testing::ClickAt(open.window.WebBrowser1().widget(), 30, 20);  // the reader follows the link
    ASSERT_TRUE(PumpUntil([&] { return open.Shown() == outside.origin() + page; })) << page;
    if (page == "/stays.htm") {
      testing::Settle(0.4);
      open.window.WebBrowser1().GoBack();
    }
    ASSERT_TRUE(open.Shows("http://ebook/index.htm", 30)) << page;
    testing::Settle(0.5);  // what would run has had its time
    EXPECT_TRUE(answerer.seen().empty()) << page << ": " << answerer.seen().size() << " messages";
    EXPECT_TRUE(open.opened.empty()) << page << ": " << open.opened.size() << " launches";
    EXPECT_TRUE(open.window.get_visible()) << page;
  }
}

TEST(OutsidePages, AFramedPagesLinksForANewWindowNeitherRunNorReplaceTheBook) {
  // Three links, one under the other, that the reader clicks in the frame.
  OutsideServer outside({{"/frame.htm",
                          "<style>body { margin: 0 } a { display: block; height: 50px; font-size: 30px }</style>"
                          "<a target=_blank href=\"javascript:top.document.title='script ran'\">script</a>"
                          "<a target=_blank href=\"data:text/html,<title>data shown</title>\">data</a>"
                          "<a target=_blank href='/elsewhere'>web</a>"},
                         {"/elsewhere", "<title>elsewhere</title>"}});
  auto book = BookWithHome("<title>Book</title><style>body { margin: 0 } iframe { border: 0; width: 400px; height: 200px }</style>"
                           "<iframe src='" + outside.origin() + "/frame.htm'></iframe>");
  Window open(book);
  ASSERT_TRUE(open.Shows("http://ebook/index.htm"));
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() >= 2; }));  // the frame has loaded
  for (double y : {25, 75, 125}) {
    testing::ClickAt(open.window.WebBrowser1().widget(), 40, y);
    testing::Settle(0.4);  // what would run has had its time
    EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/index.htm") << y;
    EXPECT_EQ(open.Script("document.title"), "Book") << y;
  }
  EXPECT_TRUE(open.opened.empty());
}

TEST(OutsidePages, OutsidePagesCannotReadTheBook) {
  const std::string kTryToRead =
      "<script>"
      "const attempt = address => fetch(address).then(r => r.text()).then(t => 'read ' + t.length, e => 'refused');"
      "Promise.all([attempt('http://ebook/XSE1.MRVC'), attempt('ebook://ebook/XSE1.MRVC')])"
      "  .then(results => { window.results = results.join(','); parent.postMessage(window.results, '*'); });"
      "</script>";
  OutsideServer outside({{"/frame.htm", kTryToRead}, {"/page.htm", kTryToRead}});
  auto book = BookWithHome(std::string(kListen) + "<iframe src='" + outside.origin() + "/frame.htm'></iframe>",
                           "[cEve]\r\nsecret=1\r\n");
  Window open(book);
  ASSERT_TRUE(open.Shows("http://ebook/index.htm"));
  // A framed page, then a page shown in the view itself.
  ASSERT_TRUE(FrameSaid(open, "refused,refused"));
  EXPECT_EQ(open.Script("window.said"), "refused,refused;");
  open.window.WebBrowser1().Navigate(outside.origin() + "/page.htm");
  ASSERT_TRUE(PumpUntil([&] { return open.Script("String(window.results)") == "refused,refused"; }));

  // The book's own page reads it.
  open.window.WebBrowser1().Navigate("http://ebook/index.htm");
  ASSERT_TRUE(open.Shows("http://ebook/index.htm"));
  open.Script("fetch('http://ebook/XSE1.MRVC').then(r => r.text()).then(t => window.own = t); 'ok'");
  EXPECT_TRUE(PumpUntil([&] { return open.Script("String(window.own)").find("secret=1") != std::string::npos; }));
}

// A page from elsewhere that merely loads one of the book's scripts runs it
// with the book's data in its own context, and says nothing of itself that
// the viewer could see: the load itself is refused, whatever its referrer
// policy and however it names the book. The book's page loads it as ever.
TEST(OutsidePages, OutsidePagesCannotRunTheBooksScripts) {
  const std::string kTryToRun =
      "<script>window.leak = [];</script>"
      "<script src='ebook://ebook/DATA.JS'></script>"
      "<script referrerpolicy='no-referrer' src='ebook://ebook/DATA.JS'></script>"
      "<script referrerpolicy='no-referrer' src='http://ebook/DATA.JS'></script>"
      "<script>parent.postMessage('ran:' + window.leak.join('+'), '*');</script>";
  OutsideServer outside({{"/frame.htm", kTryToRun}});
  auto book = BookWithHome(std::string(kListen) + "<script>window.leak = [];</script>" +
                               "<script src='DATA.JS'></script><iframe src='" + outside.origin() +
                               "/frame.htm'></iframe>",
                           "", {{"DATA.JS", "window.leak.push('secret');"}});
  Window open(book);
  ASSERT_TRUE(open.Shows("http://ebook/index.htm"));
  ASSERT_TRUE(FrameSaid(open, "ran:"));
  EXPECT_EQ(open.Script("window.said"), "ran:;");
  EXPECT_EQ(open.Script("window.leak.join('+')"), "secret");
}

TEST(OutsidePages, NoPageCanPlantABookmark) {
  testing::TemporaryFolder config;
  testing::EnvironmentOverride xdg("XDG_CONFIG_HOME", config.path());
  OutsideServer outside(std::map<std::string, std::string>{{"/page.htm", "<title>elsewhere</title>"}});
  auto book = BookWithHome("<title>Home</title>", "[cEve]\r\nbookmark=1\r\n",
                           {{"5.HTM", "<title>Five</title><a id=exit href='#DO#EXIT#'>exit</a>"}});
  auto stored = [] { return platform::UserStore().Read("Software\\MORVEL eBook", "Framed", "bookmark"); };
  {
    // A command put into the page's own address, then a closing link:
    // the page shown is what is kept.
    Window open(book);
    open.window.WebBrowser1().Navigate("http://ebook/5.HTM");
    ASSERT_TRUE(open.Shows("http://ebook/5.HTM"));
    open.Script("history.pushState(null, '', '#DO#OPEN#/bin/sh'); exit.click(); 'ok'");
    ASSERT_TRUE(PumpUntil([&] { return !open.window.get_visible(); }));
  }
  EXPECT_EQ(stored(), "http://ebook/5.HTM");
  {
    // A page from elsewhere shown at closing leaves the bookmark as it was.
    Window open(book);
    ASSERT_TRUE(open.Shows("http://ebook/5.HTM"));
    open.window.WebBrowser1().Navigate(outside.origin() + "/page.htm");
    ASSERT_TRUE(open.Shows(outside.origin() + "/page.htm"));
    open.window.close();
    ASSERT_TRUE(PumpUntil([&] { return !open.window.get_visible(); }));
  }
  EXPECT_EQ(stored(), "http://ebook/5.HTM");
  // Whatever else another program put in the store is never opened: the
  // home page opens, and the viewer stays open.
  for (const std::string& planted : {std::string("http://ebook/index.htm#DO#EXIT#"), outside.origin() + "/page.htm"}) {
    platform::UserStore().Write("Software\\MORVEL eBook", "Framed", "bookmark", planted);
    MessageBoxAnswerer answerer;
    Window open(book);
    ASSERT_TRUE(open.Shows("http://ebook/index.htm")) << planted;
    testing::Settle(0.3);
    EXPECT_TRUE(open.window.get_visible()) << planted;
    EXPECT_TRUE(answerer.seen().empty()) << planted;
  }
}

}  // namespace
}  // namespace onebook::viewer
