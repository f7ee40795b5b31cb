// Book-folder mode in the real window: the book extracted into a private
// folder, pages, pictures and style sheets loaded from files whatever the
// letter case of their references, and the folder gone at the end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "archive/book_image.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/main_window.h"

namespace onebook::viewer {
namespace {

using testing::EvaluateScript;
using testing::PumpUntil;

// Each test builds a small book in memory, points TMPDIR at an empty folder, opens the book in a
// TBB1 window and then looks at both the files on disk and the page inside the web view. The
// temporary folder must be redirected before the window is constructed, because the constructor
// already makes the book folder there. Windows live in inner blocks, so that their destructors
// have run by the time a test checks that nothing is left. The picture's length is given
// explicitly because its bytes include zeros, at which a plain C string would stop.
const std::string kPicture("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\x00\x04\xff\x01\x07\x00\x01\xff\xe2\x23\x9e\x59\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 70);

constexpr char kFolderModeOptions[] = "000000000000000001";

// Points the temporary folder at a fresh one for the test's duration.
class TemporaryFolderOverride {
 public:
  const std::string& path() const { return folder_.path(); }
  // Lists direct children only, in no fixed order, so callers check that there is exactly one name
  // before taking the first.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  // Must stay declared before tmpdir_, which reads its path while being built; on destruction the
  // override then goes first and the folder after it.
  testing::TemporaryFolder folder_;
  testing::EnvironmentOverride tmpdir_{"TMPDIR", folder_.path()};
};

// Puts the settings entry ahead of the given ones; extra_settings lands inside [cSettings] unless
// it opens a section of its own.
archive::BookImage FolderBook(std::vector<std::pair<std::string, std::string>> entries,
                              const std::string& extra_settings = "") {
  entries.insert(entries.begin(), {"XSE1.MRVC", std::string("[cSettings]\r\nDATA=") + kFolderModeOptions +
                                                    "\r\nhome=index.htm\r\n" + extra_settings});
  return archive::BookImage::FromBytes(testing::Book(entries));
}

struct OpenWindow {
  explicit OpenWindow(const archive::BookImage& book, std::string argument = "")
      : window(book, std::move(argument), testing::ExtensionFolder()) {
    // Connected before FormCreate, which loads the first page before it returns; connected later,
    // that page's completion would be missed. The callback holds this object's address, so an
    // OpenWindow must stay where it was built.
    window.WebBrowser1().DocumentComplete = [this](const std::string& url) { completed.push_back(url); };
    window.FormCreate();
    window.show();
  }
  std::string Script(const std::string& script) { return EvaluateScript(window.WebBrowser1().web_view(), script); }

  TBB1 window;
  std::vector<std::string> completed;
};

TEST(FolderMode, ShowsTheBookFromAPrivateFolderWhateverTheLetterCaseOfItsReferences) {
  TemporaryFolderOverride temporary;
  // The references differ in letter case from the entries on purpose: 'Style.css' has to find
  // STYLE.CSS, and 'images/pic.png' has to find IMAGES/PIC.PNG.
  auto book = FolderBook({
      {"IMAGES/PIC.PNG", kPicture},
      {"INDEX.HTM",
       "<html><head><title>Home</title><link rel=stylesheet href='Style.css'></head><body>"
       "<img id=pic src='images/pic.png'><iframe id=frame src='frame.htm'></iframe>"
       "<a id=next href='2.htm#part'>next</a></body></html>"},
      {"FRAME.HTM", "<p>framed</p>"},
      {"STYLE.CSS", "body { color: rgb(1, 2, 3); }"},
      {"2.HTM", "<title>Two</title><img id=pic src='IMAGES/Pic.png'>"},
      {"EMPTY.TXT", ""},
  });
  std::string folder;
  {
    OpenWindow open(book);
    // Creation returns only once the first page has loaded.
    EXPECT_FALSE(open.window.WebBrowser1().Busy());
    ASSERT_EQ(temporary.Names().size(), 1u);
    std::string name = temporary.Names().front();
    // Two decimal numbers of one to five digits without leading zeros: TMP0-41 matches, TMP007-1
    // does not.
    EXPECT_TRUE(std::regex_match(name, std::regex("TMP(0|[1-9][0-9]{0,4})-(0|[1-9][0-9]{0,4})"))) << name;
    folder = temporary.path() + "/" + name;
    EXPECT_EQ(open.window.BaseLocation, "file://" + folder + "/");
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so equality means access
    // for the owner and nothing else.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/IMAGES/PIC.PNG"));
    // Neither the settings entry nor an entry without content becomes a file.
    EXPECT_FALSE(std::filesystem::exists(folder + "/XSE1.MRVC"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/EMPTY.TXT"));

    EXPECT_EQ(open.window.WebBrowser1().LocationURL(), open.window.BaseLocation + "INDEX.HTM");
    EXPECT_EQ(open.Script("document.title"), "Home");
    EXPECT_EQ(open.Script("getComputedStyle(document.body).color"), "rgb(1, 2, 3)");
    // An image that failed to load also counts as complete; the width of 2 shows that the picture
    // was really decoded.
    EXPECT_TRUE(PumpUntil([&] { return open.Script("pic.complete && pic.naturalWidth == 2") == "true"; }));
    // Files are origins of their own: the frame tells of its load itself.
    EXPECT_TRUE(PumpUntil([&] { return open.completed.size() == 2; }));
    // The frame comes first because a page's load event waits for the frames in it.
    EXPECT_EQ(open.completed, (std::vector<std::string>{open.window.BaseLocation + "FRAME.HTM",
                                                        open.window.BaseLocation + "INDEX.HTM"}));

    // The closing 'ok' gives the script a plain string as its value, since click() returns
    // nothing.
    open.Script("next.click(); 'ok'");
    ASSERT_TRUE(PumpUntil([&] { return open.Script("document.title") == "Two"; }));
    // The link said 2.htm#part: the file name takes the entry's letter case while the anchor is
    // kept.
    EXPECT_EQ(open.window.WebBrowser1().LocationURL(), open.window.BaseLocation + "2.HTM#part");
    EXPECT_TRUE(PumpUntil([&] { return open.Script("pic.complete && pic.naturalWidth == 2") == "true"; }));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(temporary.Names().empty());
}

TEST(FolderMode, ATallFirstPageLeavesTheWindowTheBooksSize) {
  TemporaryFolderOverride temporary;
  std::string tall = "<title>Tall</title>";
  // Far taller than the 500 pixels asked for below, so a window that followed its contents would
  // fail the height check.
  for (int line = 0; line < 300; ++line) tall += "<p>line</p>";
  // Fixed and sizeable borders: the page loads before the window shows, and
  // a fixed window takes the size its contents ask for.
  for (char border : {'1', '2'}) {
    // The border digit ends up next to last, so '2' gives a string ending in "20", with the
    // folder-mode options unchanged in front.
    std::string options = std::string(kFolderModeOptions) + "0000000000" + border + "0";
    auto book = archive::BookImage::FromBytes(testing::Book(
        {{"XSE1.MRVC", "[cSettings]\r\nDATA=" + options + "\r\nhome=index.htm\r\n[cEve]\r\nwidth=700\r\nheight=500\r\n"},
         {"INDEX.HTM", tall}}));
    OpenWindow open(book);
    ASSERT_EQ(open.Script("document.title"), "Tall");
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(open.window.window())); }));
    // A mapped window may still be changing size, so the measurement waits a moment longer.
    testing::Settle(0.2);
    testing::ScreenPlace place = testing::PlaceOnScreen(open.window.window());
    EXPECT_EQ(place.width, 700) << border;
    EXPECT_EQ(place.height, 500) << border;
  }
}

TEST(FolderMode, FolderIsRemovedAfterAStartUpError) {
  TemporaryFolderOverride temporary;
  // The broken entry is appended after INDEX.HTM, so extraction has already written one file when
  // it fails and there is something to remove.
  std::string image = testing::Book({{"XSE1.MRVC", std::string("[cSettings]\r\nDATA=") + kFolderModeOptions +
                                                       "\r\nhome=index.htm\r\n"},
                                     {"INDEX.HTM", "home"}}) +
                      testing::RawEntry("BROKEN.HTM", "\x78\x9c\xff\xff");
  auto book = archive::BookImage::FromBytes(image);
  // Has to exist before the window opens, because the error message appears during creation and
  // waits for an answer.
  testing::MessageBoxAnswerer answerer;
  {
    OpenWindow open(book);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(temporary.Names().size(), 1u);  // INDEX.HTM was written before the error
  }
  EXPECT_TRUE(temporary.Names().empty());
}

TEST(FolderMode, FolderMadeWithTheWindowGoesWhereverStartUpStops) {
  // The folder is made before the web view, long before extraction.
  TemporaryFolderOverride temporary;
  auto book = FolderBook({{"INDEX.HTM", "home"}});
  {
    TBB1 window(book, "", testing::ExtensionFolder());  // creation never runs
    EXPECT_EQ(temporary.Names().size(), 1u);
  }
  // Also the starting point for the second half: with the folder empty again, the single name
  // found there can only belong to the next window.
  EXPECT_TRUE(temporary.Names().empty());

  // Creation stops at the logo, before extracting anything.
  auto logo_book = archive::BookImage::FromBytes(
      testing::Book({{"XSE1.MRVC", "[cSettings]\r\nDATA=000000000000000101\r\nhome=index.htm\r\n"},
                     {"LOGO.MRVC", "not a bitmap"},
                     {"INDEX.HTM", "home"}}));
  testing::MessageBoxAnswerer answerer;
  {
    OpenWindow open(logo_book);
    ASSERT_EQ(answerer.seen().size(), 1u);
    ASSERT_EQ(temporary.Names().size(), 1u);
    // Unlike after the broken entry above, the folder exists but holds nothing, which shows that
    // creation stopped before extraction.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path() + "/" + temporary.Names().front()));
  }
  EXPECT_TRUE(temporary.Names().empty());
}

}  // namespace
}  // namespace onebook::viewer
