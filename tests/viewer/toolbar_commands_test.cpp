// The toolbar's commands on the real window: Next and Back through the
// contents, through the history, as page-turning controls; Home, Reload,
// Stop, Print and Exit.
#include <gtest/gtest.h>

#include "tests/viewer/reading_window.h"

namespace onebook::viewer {
namespace {

using testing::Options;
using testing::PumpUntil;
using testing::ReadingBook;
using testing::ReadingWindow;

const char* const kContents =
    "One = one.htm\n"
    "  Two = two.htm\n"
    "    Three = three.htm\n"
    "Four = four.htm\n"
    "  Five = five.htm\n";

std::vector<std::pair<std::string, std::string>> Pages() {
  return {{"ONE.HTM", "1"}, {"TWO.HTM", "2"}, {"THREE.HTM", "3"}, {"FOUR.HTM", "4"}, {"FIVE.HTM", "5"},
          {"INDEX.HTM", "home"}};
}

TEST(ToolbarCommands, NextAndBackStepThroughTheContentsAndWrapAround) {
  auto book = ReadingBook(Options({{20, '1'}}), kContents, Pages(), "[PFiles]\r\nUseTOC=1\r\n");
  ReadingWindow open(book);
  TBB1& window = open.window;
  ASSERT_TRUE(open.WaitForPage("one.htm"));
  // The contents order runs through collapsed nodes too.
  for (const char* page : {"two.htm", "three.htm", "four.htm", "five.htm", "one.htm"}) {
    window.SpeedButton2Click();
    ASSERT_TRUE(open.WaitForPage(page)) << page;
  }
  EXPECT_EQ(open.SelectedCaption(), "One");
  for (const char* page : {"five.htm", "four.htm", "three.htm"}) {
    window.SpeedButton1Click();
    ASSERT_TRUE(open.WaitForPage(page)) << page;
  }

  // Home: the first node; once it is selected, Home opens nothing.
  window.SpeedButton4Click();
  ASSERT_TRUE(open.WaitForPage("one.htm"));
  size_t pages = open.completed.size();
  window.SpeedButton4Click();
  testing::Settle();
  EXPECT_EQ(open.completed.size(), pages);

  // A link took the reader elsewhere: the step starts from the node of
  // the page shown.
  window.CurrentPage = "FOUR.HTM";
  window.SpeedButton2Click();
  ASSERT_TRUE(open.WaitForPage("five.htm"));
  // A page no node names: the step starts from the node selected.
  window.CurrentPage = "ELSEWHERE.HTM";
  window.SpeedButton1Click();
  ASSERT_TRUE(open.WaitForPage("four.htm"));

  // Nothing selected: Next opens the first node, then lands on the second;
  // Back lands on the last.
  window.TocPanel.TOCtree.Select(nullptr);
  window.SpeedButton2Click();
  ASSERT_TRUE(open.WaitForPage("two.htm"));
  window.TocPanel.TOCtree.Select(nullptr);
  window.SpeedButton1Click();
  ASSERT_TRUE(open.WaitForPage("five.htm"));
  EXPECT_EQ(open.SelectedCaption(), "Five");
}

TEST(ToolbarCommands, HistoryModeFollowsWhatTheBrowserReports) {
  auto book = ReadingBook(Options({{20, '0'}}), kContents, Pages(), "[PFiles]\r\nUseTOC=1\r\n");
  ReadingWindow open(book);
  TBB1& window = open.window;
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  // On the first page there is nowhere to go.
  window.SpeedButton1Click();
  window.SpeedButton2Click();
  testing::Settle();
  EXPECT_EQ(open.completed.size(), 1u);
  EXPECT_FALSE(window.CanGoBack);

  window.WebBrowser1().Navigate("http://ebook/TWO.HTM");
  ASSERT_TRUE(open.WaitForPage("TWO.HTM"));
  ASSERT_TRUE(PumpUntil([&] { return window.CanGoBack; }));
  EXPECT_FALSE(window.CanGoForward);
  window.SpeedButton2Click();  // nothing ahead yet
  window.SpeedButton1Click();
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  ASSERT_TRUE(PumpUntil([&] { return window.CanGoForward; }));
  window.SpeedButton2Click();
  ASSERT_TRUE(open.WaitForPage("TWO.HTM"));
  EXPECT_EQ(window.TocPanel.TOCtree.Selected(), nullptr);  // the contents take no part
}

TEST(ToolbarCommands, OtherPageSequenceValuesLeaveBackAndNextIdle) {
  // Neither "0" nor "1": the history state is not even recorded.
  auto book = ReadingBook(Options({{20, '2'}}), kContents, Pages(), "[PFiles]\r\nUseTOC=1\r\n");
  ReadingWindow open(book);
  TBB1& window = open.window;
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  window.WebBrowser1().Navigate("http://ebook/TWO.HTM");
  ASSERT_TRUE(open.WaitForPage("TWO.HTM"));
  testing::Settle();
  EXPECT_FALSE(window.CanGoBack);
  window.SpeedButton1Click();
  window.SpeedButton2Click();
  testing::Settle();
  EXPECT_EQ(open.Shown(), "http://ebook/TWO.HTM");
  EXPECT_EQ(open.completed.size(), 2u);
}

TEST(ToolbarCommands, PageTurningStopsOnStopAndResumesOnBack) {
  auto book = ReadingBook(Options({{20, '1'}, {27, '1'}}), kContents, Pages(),
                          "[PFiles]\r\nUseTOC=1\r\n[cNav]\r\ninterval=2\r\n");
  ReadingWindow open(book);
  TBB1& window = open.window;
  // Seconds from the settings, running from the end of start-up.
  EXPECT_EQ(window.Timer1.interval(), 2000);
  EXPECT_TRUE(window.Timer1.ticking());
  ASSERT_TRUE(open.WaitForPage("one.htm"));
  window.Timer1.set_interval(250);  // a test has no seconds to spare
  ASSERT_TRUE(open.WaitForPage("two.htm"));
  ASSERT_TRUE(open.WaitForPage("three.htm"));

  window.SpeedButton5Click();
  EXPECT_FALSE(window.Timer1.enabled());
  std::string stopped_at = open.SelectedCaption();
  testing::Settle(0.8);
  EXPECT_EQ(open.SelectedCaption(), stopped_at);

  // Back resumes turning instead of going back; pressed again, and Next,
  // change nothing while the timer runs.
  window.SpeedButton1Click();
  EXPECT_EQ(open.SelectedCaption(), stopped_at);
  window.SpeedButton1Click();
  window.SpeedButton2Click();
  EXPECT_EQ(open.SelectedCaption(), stopped_at);
  EXPECT_TRUE(window.Timer1.ticking());
  ASSERT_TRUE(PumpUntil([&] { return open.SelectedCaption() != stopped_at; }));

  // Closing's way of stopping.
  window.StopPageTurning();
  EXPECT_FALSE(window.Timer1.ticking());
}

TEST(ToolbarCommands, PageTurningWithoutAnIntervalOrContentsNeverTurns) {
  {
    auto book = ReadingBook(Options({{20, '1'}, {27, '1'}}), kContents, Pages(), "[PFiles]\r\nUseTOC=1\r\n");
    ReadingWindow open(book);
    ASSERT_TRUE(open.WaitForPage("one.htm"));
    EXPECT_TRUE(open.window.Timer1.enabled());
    EXPECT_FALSE(open.window.Timer1.ticking());  // interval 0
  }
  {
    // An empty contents tree: every tick does nothing.
    auto book = ReadingBook(Options({{27, '1'}}), "", Pages(), "[cNav]\r\ninterval=1\r\n");
    ReadingWindow open(book);
    ASSERT_TRUE(open.WaitForPage("index.htm"));
    open.window.Timer1.set_interval(50);
    testing::Settle(0.4);
    EXPECT_EQ(open.completed.size(), 1u);
  }
}

TEST(ToolbarCommands, HomeReloadPrintAndExit) {
  auto book = ReadingBook(Options({}), "", {{"INDEX.HTM", "<title>home</title>home"}, {"TWO.HTM", "two"}});
  ReadingWindow open(book);
  TBB1& window = open.window;
  auto preview_shown = [] { return testing::VisibleWindowTitled("Print preview"); };
  window.SpeedButton7Click();  // no page yet: nothing
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  EXPECT_EQ(preview_shown(), nullptr);

  window.WebBrowser1().Navigate("http://ebook/TWO.HTM");
  ASSERT_TRUE(open.WaitForPage("TWO.HTM"));
  window.SpeedButton4Click();
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  open.Script("window.marker = 'before reload'; 'ok'");
  size_t pages = open.completed.size();
  window.SpeedButton3Click();
  ASSERT_TRUE(open.WaitForPages(pages + 1));
  EXPECT_EQ(open.Script("String(window.marker)"), "undefined");

  window.SpeedButton7Click();
  GtkWindow* preview = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (preview = preview_shown()) != nullptr; }, 20));
  gtk_widget_set_visible(GTK_WIDGET(preview), FALSE);

  window.SpeedButton9Click();
  EXPECT_TRUE(PumpUntil([&] { return !window.get_visible(); }));
}

}  // namespace
}  // namespace onebook::viewer
