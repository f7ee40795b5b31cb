// A site as documentation generators make it (tests/fixtures/sphinx-like-site),
// built with `onebook build` and read in both serving modes: style sheets
// and scripts asked for with a query ("?v=3", "?build=7"), a script reading
// JSON with a query, a picture whose name is not ASCII, and a search page
// that reads its own query and loads its index.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/book_image.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"
#include "tests/viewer/reading_window.h"
#include "tests/viewer/viewer_test_support.h"

namespace onebook::viewer {
namespace {

using testing::PumpUntil;

// The fixture built into a book, in memory mode or book-folder mode.
std::string BuildSiteBook(const testing::TemporaryFolder& folder, bool folder_mode) {
  const std::string source = folder.path() + "/site";
  std::filesystem::copy(ONEBOOK_FIXTURES "/sphinx-like-site", source, std::filesystem::copy_options::recursive);
  std::string settings = platform::ReadWholeFile(source + "/book.ini");
  // Option position 18 chooses the serving mode.
  const size_t options = settings.find("DATA=");
  EXPECT_NE(options, std::string::npos);
  settings.at(options + 5 + 17) = folder_mode ? '1' : '0';
  testing::WriteTestFile(source + "/book.ini", settings);
  const std::string book = folder.path() + "/site.book";
  const std::string command = std::string(ONEBOOK_TOOL) + " build " + source + " -o " + book;
  EXPECT_EQ(std::system(command.c_str()), 0);
  return book;
}

TEST(SiteBook, ReadsTheSameInMemoryAndInBookFolderMode) {
  for (bool folder_mode : {false, true}) {
    SCOPED_TRACE(folder_mode ? "book-folder mode" : "memory mode");
    testing::TemporaryFolder folder;
    auto book = archive::BookImage::Open(BuildSiteBook(folder, folder_mode));
    testing::ReadingWindow open(book);
    auto shows = [&](const std::string& expression) {
      return PumpUntil([&] { return !open.window.WebBrowser1().Busy() && open.Script(expression) == "true"; });
    };
    ASSERT_TRUE(shows("document.title.startsWith('Home')"));

    // The style sheet and the script, both asked for with "?v=3", and the
    // picture named images/Café.png in the source, asked for as café.png.
    EXPECT_EQ(open.Script("getComputedStyle(document.body).backgroundColor"), "rgb(250, 240, 230)");
    EXPECT_EQ(open.Script("document.body.dataset.script"), "ran");
    EXPECT_TRUE(shows("picture.complete && picture.naturalWidth == 16"));
    // A page's fetch() and XMLHttpRequest of its own book, with a query; a
    // file in the book folder may not read another file, as the web view
    // rules for files.
    if (!folder_mode) {
      EXPECT_TRUE(shows("data.textContent == 'hello from data.json 1,2,3'"));
      EXPECT_TRUE(shows("requested.textContent == 'hello from data.json'"));
    }

    // The search form opens search.html?q=coffee, which reads its query,
    // loads its index by a script and lists what it found.
    open.Script("go.click(); 'ok'");
    ASSERT_TRUE(shows("document.title.startsWith('Search') && /found 2 page/.test(document.body.textContent)"));
    EXPECT_EQ(open.Script("[...document.querySelectorAll('#search-results a')].map(a => a.textContent).join()"),
              "Home,Caf\xC3\xA9");
    if (!folder_mode) {
      EXPECT_TRUE(shows("/served hot/.test(document.getElementById('search-results').textContent)"));
    }
    // The page shown, query and all, is the contents' Search node.
    open.window.SyncContentsSelection();
    EXPECT_EQ(open.SelectedCaption(), "Search");
  }
}

}  // namespace
}  // namespace onebook::viewer
