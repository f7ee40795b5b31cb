// Link commands in the real window: links carrying "#DO#" run viewer
// commands instead of being followed, from the book's own pages only.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "archive/book_image.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/main_window.h"

namespace onebook::viewer {
namespace {

using testing::MessageBoxAnswerer;
using testing::PumpUntil;

archive::BookImage CommandBook(const std::string& index_page) {
  return archive::BookImage::FromBytes(testing::Book({
      {"XSE1.MRVC", "[cSettings]\r\nDATA=000000000000000000\r\nhome=index.htm\r\n[cInfo]\r\ntitle=Commands\r\n"},
      {"INDEX.HTM", index_page},
      {"2.HTM", "<title>Two</title>two"},
  }));
}

// The window with its own before-navigate handler; what the desktop is asked
// to open is recorded instead of opened.
struct CommandWindow {
  explicit CommandWindow(const archive::BookImage& book) : window(book, "", testing::ExtensionFolder()) {
    window.WebBrowser1().DocumentComplete = [this](const std::string& url) { completed.push_back(url); };
    window.OpenWithDesktop = [this](const std::string& uri) { opened.push_back(uri); };
    window.FormCreate();
    window.show();
  }
  std::string Script(const std::string& script) {
    return testing::EvaluateScript(window.WebBrowser1().web_view(), script);
  }
  // Follows `href` from the page shown, as a click on a link would.
  void Follow(const std::string& href) {
    Script("var a = document.createElement('a'); a.href = '" + href + "'; document.body.appendChild(a); a.click(); 'ok'");
  }

  TBB1 window;
  std::vector<std::string> completed;
  std::vector<std::string> opened;
};

using testing::VisibleWindowTitled;

TEST(LinkCommandWindow, EachCommandRunsAndTheLinkIsNotFollowed) {
  testing::TemporaryFolder folder;
  testing::WriteTestFile(folder.path() + "/Notes/Read Me.txt", "x");
  auto book = CommandBook("<title>Index</title><body>index</body>");
  MessageBoxAnswerer answerer;
  CommandWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));

  // SHOW#, in any letter case: the argument in capitals, %20 and %5C
  // decoded, other escapes shown as written.
  open.Follow("#do#Show#Hello%20you%5Cthere%21");
  ASSERT_TRUE(PumpUntil([&] { return answerer.seen().size() == 1; }));
  EXPECT_EQ(answerer.seen()[0].title, "Commands");
  EXPECT_EQ(answerer.seen()[0].text, "HELLO YOU\\THERE%21");

  // FIND# and TOC1#: the search panel, then the contents panel.
  open.Follow("#DO#FIND#");
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_is_visible(open.window.SearchPanel.Widget()); }));
  EXPECT_FALSE(gtk_widget_get_visible(open.window.TocPanel.Widget()));
  open.Follow("#DO#TOC1#");
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_visible(open.window.TocPanel.Widget()); }));
  EXPECT_FALSE(gtk_widget_get_visible(open.window.SearchPanel.Widget()));

  // OPEN#: an address goes to the desktop as it is (scheme in small
  // letters); a file, named in capitals, by its real name.
  open.Follow("#DO#OPEN#https://example.invalid/page");
  open.Follow("#DO#OPEN#" + folder.path() + "/notes/read%20me.txt");
  ASSERT_TRUE(PumpUntil([&] { return open.opened.size() == 2; }));
  EXPECT_EQ(open.opened[0], "https://EXAMPLE.INVALID/PAGE");
  EXPECT_EQ(open.opened[1], "file://" + folder.path() + "/Notes/Read%20Me.txt");

  // PRIN#: the print preview of the page shown.
  open.Follow("#DO#PRIN#");
  GtkWindow* preview = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (preview = VisibleWindowTitled("Print preview")) != nullptr; }, 20));
  gtk_widget_set_visible(GTK_WIDGET(preview), FALSE);

  // None of them was followed, nor added a page.
  EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/index.htm");
  EXPECT_EQ(open.completed.size(), 1u);
  EXPECT_EQ(open.window.CurrentPage, "INDEX.HTM");
  EXPECT_EQ(answerer.seen().size(), 1u);
}

TEST(LinkCommandWindow, ExitAndQuitCloseTheWindow) {
  for (const std::string word : {"EXIT", "quit"}) {
    auto book = CommandBook("index");
    CommandWindow open(book);
    ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));
    open.Follow("#DO#" + word + "#ignored");
    EXPECT_TRUE(PumpUntil([&] { return !open.window.get_visible(); })) << word;
  }
}

TEST(LinkCommandWindow, UnknownWordsDoNothingAndTheFirstMarkerCounts) {
  auto book = CommandBook("index");
  MessageBoxAnswerer answerer;
  CommandWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));
  for (const std::string href : {"#DO#PRINT", "#DO#", "#DO#XXXX#hello", "2.htm#DO#SHOWX"}) {
    open.Follow(href);
    testing::Settle();
    EXPECT_TRUE(answerer.seen().empty()) << href;
    EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/index.htm") << href;
    EXPECT_EQ(open.window.CurrentPage, "INDEX.HTM") << href;
  }
  // Two markers: the second, with its EXIT#, is the first one's text.
  open.Follow("#DO#SHOW#one#DO#EXIT#");
  ASSERT_TRUE(PumpUntil([&] { return answerer.seen().size() == 1; }));
  EXPECT_EQ(answerer.seen()[0].text, "ONE#DO#EXIT#");
  EXPECT_TRUE(open.window.get_visible());
  EXPECT_TRUE(open.opened.empty());
}

TEST(LinkCommandWindow, CurrentPageIsTheDecodedNameOfEachPageOffered) {
  auto book = CommandBook("<a id=next href='2.htm#Part%201'>next</a>");
  CommandWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));
  EXPECT_EQ(open.window.CurrentPage, "INDEX.HTM");
  open.Script("next.click(); 'ok'");
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 2; }));
  EXPECT_EQ(open.window.CurrentPage, "2.HTM#PART 1");
  open.window.WebBrowser1().Navigate("http://ebook/sub%5Cpage%20one.htm");
  EXPECT_TRUE(PumpUntil([&] { return open.window.CurrentPage == "SUB\\PAGE ONE.HTM"; }))
      << open.window.CurrentPage;
}

TEST(LinkCommandWindow, PagesFromOutsideTheBookCannotCommandTheViewer) {
  auto book = CommandBook("index");
  MessageBoxAnswerer answerer;
  CommandWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));
  for (const std::string page : {"about:blank", "data:text/html,<p>elsewhere</p>"}) {
    open.window.WebBrowser1().Navigate(page);
    ASSERT_TRUE(PumpUntil([&] { return open.window.WebBrowser1().LocationURL() == page && !open.window.WebBrowser1().Busy(); }))
        << page;
    for (const std::string href : {"http://example.invalid/#DO#SHOW#web", "http://ebook/index.htm#DO#OPEN#/etc/passwd",
                                   "#DO#EXIT#"}) {
      open.Script("location.href = '" + href + "'; 'ok'");
      testing::Settle();
      EXPECT_EQ(open.window.WebBrowser1().LocationURL(), page) << href;
    }
  }
  EXPECT_TRUE(answerer.seen().empty());
  EXPECT_TRUE(open.opened.empty());
  EXPECT_TRUE(open.window.get_visible());

  // The same link from the book's own page runs.
  open.window.WebBrowser1().Navigate("http://ebook/index.htm");
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() >= 2 && !open.window.WebBrowser1().Busy(); }));
  open.Script("location.href = 'http://example.invalid/#DO#SHOW#web'; 'ok'");
  ASSERT_TRUE(PumpUntil([&] { return answerer.seen().size() == 1; }));
  EXPECT_EQ(answerer.seen()[0].text, "WEB");
}

// A page of the book asking for commands hundreds of times a second, for a
// second: one message box at a time, the requests while it is open
// unheard; two launches, the other requests dropped.
TEST(LinkCommandWindow, ABurstOfCommandsShowsOneBoxAtATimeAndLaunchesTwice) {
  auto book = CommandBook(
      "<script>function burst() { let n = 0; const end = Date.now() + 1000;"
      "  const ask = setInterval(() => { if (Date.now() > end) return clearInterval(ask);"
      "    location.href = '#DO#' + (n++ % 2 ? 'SHOW#burst' : 'OPEN#https://example.invalid/' + n); }, 1); }</script>");
  CommandWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));
  // Boxes are counted while the burst lasts, then answered, innermost first.
  size_t most_boxes = 0;
  std::vector<std::string> texts;
  const auto answer_from = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  testing::Ticker watch(10, [&] {
    std::vector<GtkDialog*> boxes = testing::ShownMessageBoxes();
    most_boxes = std::max(most_boxes, boxes.size());
    for (GtkDialog* box : boxes)
      if (texts.size() < 100) texts.push_back(testing::MessageText(box));
    if (!boxes.empty() && std::chrono::steady_clock::now() > answer_from) gtk_dialog_response(boxes.back(), GTK_RESPONSE_OK);
  });
  open.Script("burst(); 'ok'");
  testing::Settle(1.5);
  EXPECT_TRUE(PumpUntil([&] { return testing::ShownMessageBoxes().empty(); }, 30));
  watch.Stop();
  EXPECT_EQ(most_boxes, 1u);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "BURST");
  EXPECT_EQ(open.opened.size(), 2u);
}

// A book made from an EPUB has its link commands off: a chapter's script
// that commands the viewer the moment the book opens is refused, while the
// same book with them turned on runs it.
TEST(LinkCommandWindow, CommandsSwitchedOffInTheSettingsDoNothing) {
  const std::string chapter =
      "<title>Chapter</title><body>chapter<script>"
      "location.href = '#DO#OPEN#https://example.invalid/launch';"
      "setTimeout(() => location.href = 'index.htm#DO#SHOW#hello', 50);"
      "setTimeout(() => { let a = document.createElement('a'); a.href = '#DO#EXIT#'; "
      "document.body.appendChild(a); a.click(); }, 100);"
      "</script></body>";
  for (const bool on : {false, true}) {
    auto book = archive::BookImage::FromBytes(testing::Book({
        {"XSE1.MRVC", std::string("[cSettings]\r\nDATA=000000000000000000\r\nhome=index.htm\r\nlinkCommands=") +
                          (on ? "1" : "0") + "\r\n"},
        {"INDEX.HTM", chapter},
    }));
    MessageBoxAnswerer answerer;
    CommandWindow open(book);
    ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; })) << on;
    if (on) {
      EXPECT_TRUE(PumpUntil([&] { return !open.window.get_visible(); }));
      EXPECT_EQ(open.opened, std::vector<std::string>{"https://EXAMPLE.INVALID/LAUNCH"});
      EXPECT_EQ(answerer.seen().size(), 1u);
      continue;
    }
    testing::Settle(1);
    EXPECT_TRUE(open.opened.empty());
    EXPECT_TRUE(answerer.seen().empty());
    EXPECT_TRUE(open.window.get_visible());
    // Refused as a command is: not followed, the page stays.
    EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/index.htm");
    EXPECT_EQ(open.window.CurrentPage, "INDEX.HTM");
    EXPECT_EQ(open.completed.size(), 1u);
  }
}

// The real desktop launch, in the real viewer: a stand-in handler named in
// a private mimeapps.list receives what OPEN# asks for (GIO hands a local
// file to a handler as its path).
TEST(LinkCommandProcess, OpenHandsAddressesAndFilesToTheDesktopsDefaultHandler) {
  testing::TemporaryFolder home;
  const std::string received = home.path() + "/received";
  const std::string handler = home.path() + "/handler";
  testing::WriteTestFile(handler, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + received + "'; done\n");
  ASSERT_EQ(chmod(handler.c_str(), 0700), 0);
  testing::WriteTestFile(home.path() + "/data/applications/onebook-standin.desktop",
                         "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + handler +
                             " %u\nMimeType=x-scheme-handler/https;text/plain;\n");
  testing::WriteTestFile(home.path() + "/config/mimeapps.list",
                         "[Default Applications]\nx-scheme-handler/https=onebook-standin.desktop\n"
                         "text/plain=onebook-standin.desktop\n");
  testing::WriteTestFile(home.path() + "/docs/Note.txt", "a note");
  std::string book = home.path() + "/book";
  testing::WriteTestFile(book, testing::ViewerBook({{"XSE1.MRVC", "[cSettings]\r\nDATA=0\r\nhome=index.htm\r\n"},
                                                   {"INDEX.HTM",
                                                    "<script>location.href = '#DO#OPEN#https://example.invalid/x';"
                                                    "setTimeout(() => location.href = '#DO#OPEN#docs%5Cnote.txt', 100);"
                                                    "setTimeout(() => location.href = '#DO#EXIT#', 3000);</script>"}}));
  ASSERT_EQ(chmod(book.c_str(), 0700), 0);
  // The book is started from its own folder, so the relative name is found there.
  std::string command = "cd " + home.path() + " && HOME=" + home.path() + " XDG_DATA_HOME=" + home.path() +
                        "/data XDG_CONFIG_HOME=" + home.path() + "/config XDG_CONFIG_DIRS=" + home.path() + "/none timeout --preserve-status -s TERM 20 " +
                        book + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  auto read_received = [&] { return std::filesystem::exists(received) ? platform::ReadWholeFile(received) : ""; };
  ASSERT_TRUE(PumpUntil([&] { return read_received().find("Note") != std::string::npos; }, 5)) << read_received();
  EXPECT_EQ(read_received(),
            "https://EXAMPLE.INVALID/X\n" + home.path() + "/docs/Note.txt\n");
}

}  // namespace
}  // namespace onebook::viewer
