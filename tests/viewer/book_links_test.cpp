// Where the book's links lead in the real window: a link or a contents node
// naming a place inside another page shows that page scrolled to the place.
#include <gtest/gtest.h>

#include "tests/viewer/reading_window.h"

namespace onebook::viewer {
namespace {

using testing::Options;
using testing::PumpUntil;
using testing::ReadingBook;
using testing::ReadingWindow;

// A page taller than any window, with its places far down.
std::string TallPage(const std::string& title) {
  return "<title>" + title + "</title><body><div style='height:3000px'>top of " + title +
         "</div><p id=x>place x</p><div style='height:3000px'></div><p id=y>place y</p>"
         "<div style='height:3000px'></div></body>";
}

// Whether the page shown is `title` with the element `id` in view, away
// from the top.
bool ShowsPlace(ReadingWindow& open, const std::string& title, const std::string& id) {
  return PumpUntil([&] {
    return !open.window.WebBrowser1().Busy() &&
           open.Script("let e = document.getElementById('" + id + "'); document.title == '" + title +
                       "' && !!e && scrollY > 0 && e.getBoundingClientRect().top >= 0 && "
                       "e.getBoundingClientRect().bottom <= innerHeight") == "true";
  });
}

TEST(BookLinks, ALinkOrANodeToAPlaceInAnotherPageShowsThatPageScrolledToIt) {
  auto book = ReadingBook(Options({{20, '1'}}),
                          "Home = index.htm\n"
                          "Far = b.htm#x\n"
                          "Last = c.htm\n",
                          {{"INDEX.HTM", "<title>Home</title><a id=link href='b.htm#y'>to y</a>"},
                           {"B.HTM", TallPage("B")},
                           {"C.HTM", TallPage("C")}},
                          "[PFiles]\r\nUseTOC=1\r\nUseTOCauto=1\r\n");
  ReadingWindow open(book);
  TBB1& window = open.window;
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  EXPECT_EQ(open.SelectedCaption(), "Home");

  // A link: the page, not an empty one, at its place; the address keeps
  // the place.
  open.Script("link.click(); 'ok'");
  EXPECT_TRUE(ShowsPlace(open, "B", "y"));
  EXPECT_EQ(open.Shown(), "http://ebook/b.htm#y");
  EXPECT_EQ(window.CurrentPage, "B.HTM#Y");
  // Next goes on from the node of the page shown, whatever its place.
  window.listaNext();
  ASSERT_TRUE(open.Shows("http://ebook/c.htm"));
  EXPECT_EQ(open.SelectedCaption(), "Last");

  // A contents node.
  window.TocPanel.TOCtree.Select(open.Node("Far"));
  EXPECT_TRUE(ShowsPlace(open, "B", "x"));
  EXPECT_EQ(open.Shown(), "http://ebook/b.htm#x");
  EXPECT_EQ(window.CurrentPage, "B.HTM#X");
}

}  // namespace
}  // namespace onebook::viewer
