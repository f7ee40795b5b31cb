// The viewer window with the real web view: pages served from memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "archive/book_image.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/main_window.h"
#include "viewer/web_extension_folder.h"

namespace onebook::viewer {
namespace {

using testing::EvaluateScript;
using testing::PumpUntil;

// The length is given because the bytes hold NULs, at which a string built from the bare literal
// would end. The page test recognises a decoded copy by its natural width of 2.
const std::string kPicture("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\x00\x04\xff\x01\x07\x00\x01\xff\xe2\x23\x9e\x59\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 70);

// A book in memory mode with the given pages besides its settings.
archive::BookImage MemoryBook(std::vector<std::pair<std::string, std::string>> entries,
                              const std::string& extra_settings = "") {
  // The settings entry goes in front of the given pages. The extra settings follow the home line
  // directly, so they can add keys to [cSettings] or open sections of their own, as the start
  // message test does with [cEve] and [cInfo].
  entries.insert(entries.begin(),
                 {"XSE1.MRVC", "[cSettings]\r\nDATA=000000000000000000\r\nhome=index.htm\r\n" + extra_settings});
  return archive::BookImage::FromBytes(testing::Book(entries));
}

// A viewer window under test that records what its browser reports. The handlers capture this, so
// an OpenWindow has to stay where it was built. They are set before FormCreate and show, so that
// the start page's navigation is recorded too.
struct OpenWindow {
  explicit OpenWindow(const archive::BookImage& book, std::string argument = "")
      : window(book, std::move(argument), testing::ExtensionFolder()) {
    window.WebBrowser1().DocumentComplete = [this](const std::string& url) { completed.push_back(url); };
    // The address is recorded before the verdict, so refused navigations are listed as well. An
    // address with CANCEL in it is refused, which lets a page script choose the outcome.
    window.WebBrowser1().BeforeNavigate2 = [this](const std::string& url, bool, bool& cancel) {
      navigations.push_back(url);
      cancel = url.find("CANCEL") != std::string::npos;
    };
    window.FormCreate();
    window.show();
  }
  // The count runs from the opening of the window, not from this call: a test asks for 1, then for
  // 2 after the next navigation. Frames count too, because their documents also report completion.
  bool WaitForPages(size_t count) { return PumpUntil([&] { return completed.size() >= count; }); }
  // Results are compared as text, so a true condition is expected as "true", and scripts wrap
  // numbers in String().
  std::string Script(const std::string& script) { return EvaluateScript(window.WebBrowser1().web_view(), script); }

  TBB1 window;
  std::vector<std::string> completed;
  std::vector<std::string> navigations;
};

TEST(ViewerWindow, ServesPagesPicturesAndStyleSheetsFromMemory) {
  // The entries have upper-case names while the page asks for style.css and images/pic.png.
  // Relative and absolute addresses must reach the same entry whatever their letter case.
  auto book = MemoryBook({
      {"IMAGES/PIC.PNG", kPicture},
      {"INDEX.HTM",
       "<html><head><title>Home</title><link rel=stylesheet href='style.css'></head><body>"
       "<img id=relative src='images/pic.png'><img id=absolute src='http://ebook/IMAGES/PIC.PNG'>"
       "<iframe id=frame src='HTTP://EBOOK/FRAME.HTM'></iframe>"
       "<script src='http://ebook/SCRIPT.JS'></script><script src='script.js'></script></body></html>"},
      {"SCRIPT.JS", "window.scriptRuns = (window.scriptRuns || 0) + 1;"},
      {"FRAME.HTM", "<p id=inside>framed</p>"},
      {"STYLE.CSS", "body { color: rgb(1, 2, 3); }"},
  });
  OpenWindow open(book);
  // The first completion can be the frame's, which the list further down shows ahead of the page's
  // own. The pictures and the frame's text are therefore polled for instead of being read once.
  ASSERT_TRUE(open.WaitForPages(1));
  // The address keeps the spelling of the home setting, index.htm, not that of the entry,
  // INDEX.HTM.
  EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/index.htm");
  EXPECT_EQ(open.navigations.front(), "http://ebook/index.htm");
  EXPECT_EQ(open.Script("document.title"), "Home");
  EXPECT_EQ(open.Script("getComputedStyle(document.body).color"), "rgb(1, 2, 3)");
  // The page includes the same script by an absolute and by a relative address, and each run adds
  // one: 0 to 1, then 1 to 2. A lower number would mean that one of the two was not served.
  EXPECT_EQ(open.Script("String(window.scriptRuns)"), "2");
  // A picture that failed to load is complete as well, so the natural width is what proves that it
  // was decoded. The script reaches the elements through their ids, which browsers offer as global
  // names.
  ASSERT_TRUE(PumpUntil([&] {
    return open.Script("[relative, absolute].every(i => i.complete && i.naturalWidth == 2)") == "true";
  }));
  EXPECT_TRUE(PumpUntil([&] {
    return open.Script("frame.contentDocument && frame.contentDocument.body ? "
                       "frame.contentDocument.body.textContent : ''") == "framed";
  }));
  // The frame's document completes on its own, in the viewer's address form.
  EXPECT_TRUE(PumpUntil([&] { return open.completed.size() == 2; }));
  // The frame comes first because a page's load waits for its frames. Scheme and host are reported
  // in lower case, while the path keeps the capitals the page wrote.
  EXPECT_EQ(open.completed, (std::vector<std::string>{"http://ebook/FRAME.HTM", "http://ebook/index.htm"}));
  // fetch finishes later, so the script leaves its outcome in window.fetched and returns a plain
  // string at once. Failure is stored there too, which ends the wait below either way and puts the
  // error text into the comparison.
  std::string fetched = open.Script(
      "fetch('http://ebook/FRAME.HTM').then(r => r.text()).then(t => window.fetched = t, e => window.fetched = String(e)); 'started'");
  PumpUntil([&] { return open.Script("String(window.fetched)") != "undefined"; });
  EXPECT_EQ(open.Script("String(window.fetched)"), "<p id=inside>framed</p>");
}

TEST(ViewerWindow, BeforeNavigate2SeesEveryNavigationAndCanCancel) {
  auto book = MemoryBook({{"INDEX.HTM", "<a id=next href='2.htm'>next</a>"},
                          {"2.HTM", "<title>Two</title><a id=blank target=_blank href='index.htm'>x</a>"}});
  OpenWindow open(book);
  ASSERT_TRUE(open.WaitForPages(1));
  open.Script("next.click(); 'ok'");
  ASSERT_TRUE(open.WaitForPages(2));
  EXPECT_EQ(open.navigations.back(), "http://ebook/2.htm");
  EXPECT_EQ(open.Script("document.title"), "Two");

  // A fragment-only navigation is offered too, and can be refused.
  open.Script("location.hash = '#DO#CANCEL'; 'ok'");
  // OpenWindow's handler finds CANCEL in the address and refuses it after recording it. The
  // address is therefore last in navigations, while LocationURL still lacks the fragment.
  EXPECT_TRUE(PumpUntil([&] { return open.navigations.back() == "http://ebook/2.htm#DO#CANCEL"; }));
  EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/2.htm");

  // A link for a new window, and window.open, neither crash nor open one.
  auto toplevels = [] {
    // The caller owns the list but not the windows in it, so only the list is freed.
    GList* list = gtk_window_list_toplevels();
    size_t count = g_list_length(list);
    g_list_free(list);
    return count;
  };
  // Counted beforehand and compared afterwards, so top-level windows that already exist do not
  // matter.
  size_t windows = toplevels();
  open.Script("window.open('index.htm'); 'ok'");
  open.Script("blank.click(); 'ok'");
  // index.htm has no title, so a change from "Two" to an empty title shows that it was loaded in
  // this same window.
  EXPECT_TRUE(PumpUntil([&] { return open.Script("document.title") == ""; }));
  EXPECT_EQ(toplevels(), windows);
}

TEST(ViewerWindow, ArgumentWinsAndHistoryStateIsReported) {
  auto book = MemoryBook({{"INDEX.HTM", "home"}, {"2.HTM", "two"}});
  // The argument names another page than home=index.htm does, so the first address shows which of
  // the two was taken.
  OpenWindow open(book, "2.HTM");
  std::vector<std::pair<int, bool>> states;
  open.window.WebBrowser1().CommandStateChange = [&](int command, bool enable) {
    states.emplace_back(command, enable);
  };
  ASSERT_TRUE(open.WaitForPages(1));
  EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/2.HTM");
  open.window.WebBrowser1().Navigate("http://ebook/INDEX.HTM");
  ASSERT_TRUE(open.WaitForPages(2));
  EXPECT_TRUE(PumpUntil([&] { return !states.empty(); }));
  // Command 2 becomes enabled once a second page leaves one to go back to. Command 1 becomes
  // enabled after GoBack, when there is a page ahead again.
  EXPECT_EQ(states.front(), std::make_pair(2, true));
  open.window.WebBrowser1().GoBack();
  // Going back counts as a new completion although the page was shown before, hence 3 and not 2.
  ASSERT_TRUE(open.WaitForPages(3));
  EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/2.HTM");
  EXPECT_TRUE(PumpUntil([&] { return states.back() == std::make_pair(1, true); }));
}

TEST(ViewerWindow, DamagedPageShowsAnErrorPageAndMissingPageSaysSo) {
  // Only the settings go through Book. The page is appended as a raw entry whose bytes do not
  // inflate, which leaves the settings readable and the damage confined to the page.
  std::string image = testing::Book({{"XSE1.MRVC", "[cSettings]\r\nDATA=0\r\nhome=index.htm\r\n"}}) +
                      testing::RawEntry("INDEX.HTM", "\x78\x9c\xff\xff");
  auto book = archive::BookImage::FromBytes(image);
  OpenWindow open(book);
  ASSERT_TRUE(open.WaitForPages(1));
  std::string text = open.Script("document.body ? document.body.textContent : ''");
  // This is zlib's own text for a corrupt stream. The error page completes like an ordinary one,
  // so WaitForPages works for it too.
  EXPECT_NE(text.find("data error"), std::string::npos) << text;
  open.window.WebBrowser1().Navigate("http://ebook/MISSING.HTM");
  ASSERT_TRUE(open.WaitForPages(2));
  text = open.Script("document.body ? document.body.textContent : ''");
  EXPECT_NE(text.find("This book holds no page named \"MISSING.HTM\"."), std::string::npos) << text;
}

TEST(ViewerWindow, StartMessageAndCreationErrorsShowInMessageBoxes) {
  // Declared ahead of both windows and kept for both, so the boxes are gathered in one list in the
  // order they appeared.
  testing::MessageBoxAnswerer answerer;
  {
    auto book = MemoryBook({{"INDEX.HTM", "home"}}, "[cEve]\r\nstart=Welcome aboard\r\n[cInfo]\r\ntitle=My Book\r\n");
    OpenWindow open(book);
    ASSERT_TRUE(open.WaitForPages(1));
    EXPECT_EQ(testing::TitleOf(open.window.window()), "My Book");
  }
  {
    // Settings that cannot be inflated: the message shows, start-up goes on.
    auto book = archive::BookImage::FromBytes(testing::FakeViewer() +
                                              testing::RawEntry("XSE1.MRVC", "\x78\x9c\x01\x02"));
    OpenWindow open(book);
    // No page is expected to complete, so there is no condition to wait for, only a short time in
    // which one could wrongly arrive.
    testing::Settle(0.2);
    EXPECT_TRUE(open.completed.empty());
  }
  // The list is indexed next, so a wrong count has to end the test here.
  ASSERT_EQ(answerer.seen().size(), 2u);
  EXPECT_EQ(answerer.seen()[0].title, "My Book");
  EXPECT_EQ(answerer.seen()[0].text, "Welcome aboard");
  EXPECT_EQ(answerer.seen()[1].text, "buffer error");
}

TEST(ViewerWindow, BookMadeOnCyrillicWindowsShowsItsTitleAndPages) {
  // "Книга о книгах" and "Привет" in windows-1251; the page declares no charset.
  const std::string title = "\xca\xed\xe8\xe3\xe0 \xee \xea\xed\xe8\xe3\xe0\xf5";
  const std::string greeting = "\xcf\xf0\xe8\xe2\xe5\xf2";
  auto book = MemoryBook({{"INDEX.HTM", "<html><body><p id=text>" + greeting + "</p></body></html>"}},
                         "[cInfo]\r\ntitle=" + title + "\r\n[cEve]\r\nstart=" + greeting + "\r\n");
  testing::MessageBoxAnswerer answerer;
  OpenWindow open(book);
  ASSERT_TRUE(open.WaitForPages(1));
  // GTK takes its texts in UTF-8, so the settings' windows-1251 bytes must have been converted
  // before they reached the title.
  EXPECT_EQ(testing::TitleOf(open.window.window()), "Книга о книгах");
  ASSERT_EQ(answerer.seen().size(), 1u);
  EXPECT_EQ(answerer.seen()[0].title, "Книга о книгах");
  EXPECT_EQ(answerer.seen()[0].text, "Привет");
  // The page's bytes must be read as windows-1251 too. Taken as UTF-8 they would not give these
  // letters.
  EXPECT_EQ(open.Script("text.textContent"), "Привет");
}

TEST(ViewerWindow, EmptyOptionStringStopsAfterTheTitle) {
  // Built without MemoryBook, which would add a DATA line. With no DATA the option string is
  // empty: the title is still set, but neither the home page nor the start message follows.
  auto book = archive::BookImage::FromBytes(testing::Book(
      {{"XSE1.MRVC", "[cSettings]\r\nhome=index.htm\r\n[cInfo]\r\ntitle=Quiet\r\n[cEve]\r\nstart=never shown\r\n"},
       {"INDEX.HTM", "home"}}));
  testing::MessageBoxAnswerer answerer;
  OpenWindow open(book);
  testing::Settle(0.3);
  EXPECT_EQ(testing::TitleOf(open.window.window()), "Quiet");
  EXPECT_TRUE(open.navigations.empty());
  EXPECT_TRUE(answerer.seen().empty());
  EXPECT_FALSE(open.window.WebBrowser1().HasDocument());
}

TEST(ViewerWindow, OtherHttpAddressesAreNotServedFromTheBook) {
  // The path matches a page in the book and only the host and port differ, so a lookup by path
  // alone would wrongly serve it.
  auto book = MemoryBook({{"INDEX.HTM", "<img id=away src='http://127.0.0.1:9/INDEX.HTM'>home"}});
  OpenWindow open(book);
  ASSERT_TRUE(open.WaitForPages(1));
  // Port 9 answers nothing: the picture fails rather than coming from the book.
  EXPECT_TRUE(PumpUntil([&] { return open.Script("away.complete") == "true"; }));
  // A width of 0 marks the picture as failed, since complete is true for failed pictures as well.
  EXPECT_EQ(open.Script("String(away.naturalWidth)"), "0");
  open.window.WebBrowser1().Navigate("http://127.0.0.1:9/INDEX.HTM");
  PumpUntil([&] { return !open.window.WebBrowser1().Busy(); }, 5);
  // What the web view shows for a failed connection is left open. The text only must not be the
  // book's.
  EXPECT_EQ(open.Script("document.body ? document.body.textContent : ''").find("home"), std::string::npos);
}

TEST(ViewerWindow, FindDialogAndPrintPreviewOpenForThePageShown) {
  auto book = MemoryBook({{"INDEX.HTM", "<title>t</title><p>needle in a page</p>"}});
  OpenWindow open(book);
  // Nothing happens while no page is shown.
  open.window.WebBrowser1().ExecDocumentCommand(CommandGroup::kBrowser, kFindCommand);
  ASSERT_TRUE(open.WaitForPages(1));
  auto find_window = [] { return testing::VisibleWindowTitled("Find"); };
  // Checked once the page is there, so a command given too early must not have been kept and
  // carried out later.
  EXPECT_EQ(find_window(), nullptr);
  open.window.WebBrowser1().ExecDocumentCommand(CommandGroup::kBrowser, kFindCommand);
  ASSERT_TRUE(PumpUntil([&] { return find_window() != nullptr; }));
  gtk_dialog_response(GTK_DIALOG(find_window()), GTK_RESPONSE_CLOSE);

  open.window.WebBrowser1().ExecDocumentCommand(CommandGroup::kNone, kPrintPreviewCommand);
  GtkWindow* preview = nullptr;
  // The condition stores the window it finds, so the same pointer can be used to hide the preview
  // afterwards. The wait has a higher limit than the others.
  ASSERT_TRUE(PumpUntil([&] { return (preview = testing::VisibleWindowTitled("Print preview")) != nullptr; }, 20));
  gtk_widget_set_visible(GTK_WIDGET(preview), FALSE);
}

TEST(ViewerBinary, BuildsBooksAroundTheViewerByDefault) {
  testing::TemporaryFolder folder;
  testing::WriteTestFile(folder.path() + "/src/index.htm", "home");
  std::string book = folder.path() + "/book";
  std::string command = std::string(ONEBOOK_TOOL) + " build " + folder.path() + "/src -o " + book;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string bytes = platform::ReadWholeFile(book);
  size_t count = 0;
  // The search resumes one byte after each hit, so it ends when find returns npos and counts each
  // occurrence once.
  for (size_t at = bytes.find("#1!#"); at != std::string::npos; at = bytes.find("#1!#", at + 1)) ++count;
  EXPECT_EQ(count, 3u);  // the viewer's own, the one entry's and the search index's
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x7f escape. A book starts with the viewer's executable, so the system can run it
  // directly.
  EXPECT_EQ(bytes.substr(0, 4), "\x7f" "ELF");
}

TEST(ViewerBinary, HoldsTheStartMarkerExactlyOnceAndItsExtensionIsPrivate) {
  std::string viewer = platform::ReadWholeFile(ONEBOOK_VIEWER);
  size_t count = 0;
  for (size_t at = viewer.find("#1!#"); at != std::string::npos; at = viewer.find("#1!#", at + 1)) ++count;
  // A second copy of the marker inside the program would also raise the count of 3 that a built
  // book is expected to have.
  EXPECT_EQ(count, 1u);

  std::string folder;
  {
    WebExtensionFolder extension;
    // The path is copied out because it is needed after the inner scope, where destroying the
    // object must have removed the folder.
    folder = extension.path();
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner,
    // none for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/page-address-rewriter.so"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace onebook::viewer

namespace onebook::viewer {
namespace {

// The built viewer, run as a reader runs a book: it leaves nothing behind,
// neither under the reader's home nor in the temporary folder.
TEST(ViewerProcess, LeavesNothingOnDiskAfterARun) {
  testing::TemporaryFolder home;
  testing::TemporaryFolder temporary;
  // A desktop session has a runtime folder; without one GLib makes
  // ~/.cache to stand in for it before the viewer runs any code of its own.
  testing::TemporaryFolder runtime;
  // The book lies beside the temporary folder, not in it, or the search at the end would report
  // the book itself. The process id keeps runs at the same time apart.
  std::string book = temporary.path() + "/../onebook-test-book-" + std::to_string(getpid());
  testing::WriteTestFile(book, testing::ViewerBook({{"XSE1.MRVC", "[cSettings]\r\nDATA=0\r\nhome=index.htm\r\n"},
                                                   {"INDEX.HTM", "<title>t</title>stored page"}}));
  ASSERT_EQ(chmod(book.c_str(), 0700), 0);
  // Empty XDG variables count as unset, so the defaults under HOME apply and anything written
  // there is found. timeout sends SIGTERM after 4 seconds, and --preserve-status passes on the
  // viewer's own exit status instead of 124.
  std::string command = "HOME=" + home.path() + " TMPDIR=" + temporary.path() +
                        " XDG_RUNTIME_DIR=" + runtime.path() +
                        " XDG_CACHE_HOME= XDG_DATA_HOME= XDG_CONFIG_HOME= timeout --preserve-status -s TERM 4 " + book +
                        " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  std::remove(book.c_str());
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);  // SIGTERM ends it through its normal close
  std::vector<std::string> left;
  // The runtime folder is not searched. The paths are gathered first and then reported one by one,
  // so a single run names everything left behind.
  for (const auto& folder : {home.path(), temporary.path()})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      left.push_back(entry.path().string());
  for (const auto& path : left) ADD_FAILURE() << "left behind: " << path;
}

}  // namespace
}  // namespace onebook::viewer
