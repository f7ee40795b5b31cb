// The bookmark and closing in the real window: the page shown at closing is
// stored, then opened at the next start; the close message follows the
// bookmark; a store that cannot be written does not keep the window open.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/book_image.h"
#include "platform/user_store.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/main_window.h"

namespace onebook::viewer {
namespace {

using testing::PumpUntil;

using testing::EnvironmentOverride;

// The extra settings land at the end of the [cEve] section, so a "close=" line passed in belongs
// there. The title's blanks are not part of the store's section, which is title and number joined:
// "Kept7".
archive::BookImage BookmarkedBook(const std::string& options, const std::string& extra_settings = "") {
  return archive::BookImage::FromBytes(testing::Book({
      {"XSE1.MRVC", "[cSettings]\r\nDATA=" + options + "\r\nhome=index.htm\r\n[cInfo]\r\ntitle= Kept \r\nenumber=7\r\n"
                    "[cEve]\r\nbookmark=1\r\n" + extra_settings},
      {"INDEX.HTM", "<title>Home</title>"},
      {"5.HTM", "<title>Five</title>"},
  }));
}

struct OpenWindow {
  explicit OpenWindow(const archive::BookImage& book, std::string argument = "")
      : window(book, std::move(argument), testing::ExtensionFolder()) {
    // The handler is set before FormCreate so that the first page is counted too. It holds this
    // object's address, so an OpenWindow must stay where it was built.
    window.WebBrowser1().DocumentComplete = [this](const std::string& url) { completed.push_back(url); };
    window.FormCreate();
    window.show();
  }
  // The count runs from the opening of the window, so waiting for a second page means asking for
  // 2, not for 1 more.
  bool WaitForPages(size_t count) { return PumpUntil([&] { return completed.size() >= count; }); }
  // Closes as the close box does, through the window's delete event.
  bool Close() {
    window.close();
    // close() only asks for closing; the delete event arrives through the main loop, which has to
    // run until the window is hidden.
    return PumpUntil([&] { return !window.get_visible(); });
  }

  TBB1 window;
  std::vector<std::string> completed;
};

// A store built without a path lies under XDG_CONFIG_HOME, so the override must be in place before
// this is called.
std::optional<std::string> Stored(const std::string& section) {
  return platform::UserStore().Read("Software\\MORVEL eBook", section, "bookmark");
}

TEST(Bookmark, PageShownAtClosingOpensAtTheNextStartUnlessAnArgumentNamesOne) {
  testing::TemporaryFolder config;
  EnvironmentOverride xdg("XDG_CONFIG_HOME", config.path());
  auto book = BookmarkedBook("000000000000000000", "close=Goodbye\r\n");
  std::optional<std::string> stored_when_message_showed;
  {
    OpenWindow open(book);
    ASSERT_TRUE(open.WaitForPages(1));
    open.window.WebBrowser1().Navigate("http://ebook/5.HTM");
    ASSERT_TRUE(open.WaitForPages(2));
    // The close message shows after the bookmark has been stored.
    testing::Ticker poll(20, [&] {
      for (GtkDialog* box : testing::ShownMessageBoxes()) {
        EXPECT_EQ(testing::MessageText(box), "Goodbye");
        // Read while the message is still on screen, so a value here proves that the write came
        // first. If no message shows, the variable stays empty and the check after the block
        // fails.
        stored_when_message_showed = Stored("Kept7");
        gtk_dialog_response(box, GTK_RESPONSE_OK);
      }
    });
    EXPECT_TRUE(open.Close());
    poll.Stop();
  }
  EXPECT_EQ(stored_when_message_showed, "http://ebook/5.HTM");
  testing::MessageBoxAnswerer answerer;
  {
    OpenWindow open(book);
    ASSERT_TRUE(open.WaitForPages(1));
    EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/5.HTM");
  }
  {
    OpenWindow open(book, "INDEX.HTM");
    ASSERT_TRUE(open.WaitForPages(1));
    // The capitals tell the argument's page from the home page, which would show as index.htm.
    EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/INDEX.HTM");
  }
}

TEST(Bookmark, SwitchedOffNeitherUsesNorChangesTheStoredValue) {
  testing::TemporaryFolder config;
  EnvironmentOverride xdg("XDG_CONFIG_HOME", config.path());
  // Title and number match the book below, so the missing bookmark=1 is the only reason for this
  // value to be passed over.
  platform::UserStore().Write("Software\\MORVEL eBook", "Kept7", "bookmark", "http://ebook/5.HTM");
  auto book = archive::BookImage::FromBytes(testing::Book({
      {"XSE1.MRVC", "[cSettings]\r\nDATA=0\r\nhome=index.htm\r\n[cInfo]\r\ntitle=Kept\r\nenumber=7\r\n"},
      {"INDEX.HTM", "<title>Home</title>"},
  }));
  OpenWindow open(book);
  ASSERT_TRUE(open.WaitForPages(1));
  EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/index.htm");
  EXPECT_TRUE(open.Close());
  EXPECT_EQ(Stored("Kept7"), "http://ebook/5.HTM");
}

TEST(Bookmark, InBookFolderModeTheSamePageOpensInTheNewFolder) {
  testing::TemporaryFolder config;
  testing::TemporaryFolder temporary;
  EnvironmentOverride xdg("XDG_CONFIG_HOME", config.path());
  // Puts the book's folder inside a folder of the test's own, so that the last check can see
  // whether anything was left behind.
  EnvironmentOverride tmpdir("TMPDIR", temporary.path());
  auto book = BookmarkedBook("000000000000000001");
  std::string first_folder;
  {
    OpenWindow open(book);
    first_folder = open.window.BaseLocation;
    open.window.WebBrowser1().Navigate(first_folder + "5.HTM");
    ASSERT_TRUE(PumpUntil([&] { return open.window.WebBrowser1().LocationURL() == first_folder + "5.HTM"; }));
    EXPECT_TRUE(open.Close());
  }
  // The stored address names the first window's folder, but the next window has another one. Only
  // the page name, 5.HTM, can be carried over, joined to the new BaseLocation.
  EXPECT_EQ(Stored("Kept7"), first_folder + "5.HTM");
  {
    OpenWindow open(book);
    EXPECT_NE(open.window.BaseLocation, first_folder);
    EXPECT_EQ(open.window.WebBrowser1().LocationURL(), open.window.BaseLocation + "5.HTM");
  }
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

TEST(Bookmark, AStoreThatCannotBeWrittenIsReportedAndTheWindowStillCloses) {
  testing::TemporaryFolder config;
  // A file where the store's folder should be: nothing can be made below it.
  testing::WriteTestFile(config.path() + "/onebook", "in the way");
  EnvironmentOverride xdg("XDG_CONFIG_HOME", config.path());
  auto book = BookmarkedBook("000000000000000000", "close=Goodbye\r\n");
  // Declared before the window so that it is there to answer both boxes shown during closing.
  testing::MessageBoxAnswerer answerer;
  OpenWindow open(book);
  ASSERT_TRUE(open.WaitForPages(1));
  EXPECT_TRUE(open.Close());
  // An ASSERT, since the lines below index both entries. Their order matters: the failed save is
  // reported first, and the close message still follows.
  ASSERT_EQ(answerer.seen().size(), 2u);
  EXPECT_NE(answerer.seen()[0].text.find("The bookmark could not be saved"), std::string::npos)
      << answerer.seen()[0].text;
  EXPECT_EQ(answerer.seen()[1].text, "Goodbye");
}

}  // namespace
}  // namespace onebook::viewer
