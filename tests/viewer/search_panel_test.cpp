// The search panel in the real window: every page searched, results listed
// by title and opened by a click, the window answering during a search.
#include <gtest/gtest.h>

#include <cstdlib>

#include "archive/book_image.h"
#include "platform/gtk_compat.h"
#include "tests/support/test_support.h"
#include "tests/viewer/reading_window.h"
#include "tests/viewer/viewer_test_support.h"
#include "text/ascii.h"

namespace onebook::viewer {
namespace {

using testing::CountPixels;
using testing::IsHitMark;
using testing::MessageBoxAnswerer;
using testing::PumpUntil;
using testing::Snapshot;

constexpr char kMemoryMode[] = "000000000000000000";
constexpr char kFolderMode[] = "000000000000000001";

std::string Settings(const std::string& options) {
  return "[cSettings]\r\nDATA=" + options + "\r\nhome=index.htm\r\n[cTool]\r\nBL6=Find\r\n"
         "[search]\r\n1=Page:\r\n3=Everywhere:\r\n5=Shut\r\n";
}
const std::string kSettings = Settings(kMemoryMode);

// What a label, a button or an entry says.
std::string Text(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  if (GTK_IS_ENTRY(widget)) return platform::EntryText(widget);
  const gchar* label = gtk_button_get_label(GTK_BUTTON(widget));
  return label != nullptr ? label : "";
}

// The reading window with its search panel shown.
struct SearchWindow : testing::ReadingWindow {
  explicit SearchWindow(const archive::BookImage& book) : ReadingWindow(book) { window.SpeedButton6Click(); }
  search::SearchPanel& panel() { return window.SearchPanel; }
  std::string Status() { return Text(panel().Label3); }
  // Waits until the page shown is `name` of the book and has loaded; in
  // book-folder mode the address has the case of the file in the folder.
  bool WaitForPage(const std::string& name) {
    return PumpUntil([&] {
      return text::EqualIgnoringAsciiCase(window.WebBrowser1().LocationURL(), window.BaseLocation + name) &&
             !window.WebBrowser1().Busy();
    });
  }
  // The pixels of the page marked as hits, as the screen shows them.
  int MarkedPixels() { return CountPixels(Snapshot(window.WebBrowser1().web_view()), IsHitMark); }

  // Types the query and presses Enter in the query box.
  void Search(const std::string& query) {
    PumpUntil([&] { return gtk_widget_get_realized(panel().Edit1); });  // only a realized widget takes events
    platform::SetEntryText(panel().Edit1, query.c_str());
    gtk_widget_grab_focus(panel().Edit1);
    testing::SendKey(window.window(), GDK_KEY_Return);
  }
  void GiveKeyboardFocus(GtkWidget* widget) { testing::GiveKeyboardFocus(window.window(), widget); }
  bool ClickResult(int row) { return testing::ClickListRow(panel().SearchTree, row); }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(panel().SearchTree));
    GtkTreeIter iter;
    for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter)) {
      gchar* text = nullptr;
      gtk_tree_model_get(model, &iter, 0, &text, -1);
      captions.push_back(text ? text : "");
      g_free(text);
    }
    return captions;
  }
};

archive::BookImage PagesBook() {
  return archive::BookImage::FromBytes(testing::Book({
      {"XSE1.MRVC", kSettings + "needle"},
      {"INDEX.HTM", "<html><head><TITLE> Home </TITLE></head><body>a NeEdLe here</body></html>"},
      {"PIC.JPG", "needle"},
      {"2.HTM2.JPG", "needle"},
      {"NOTES.TXT", "needle without a title"},
      {"OTHER.HTM", "<title>Other</title>nothing to see"},
      {"SUB\\DEEP.HTML", "<title>Deep</title>needle"},
  }));
}

TEST(SearchPanel, ShowsWithItsCaptionsAndListsMatchingPagesByTitle) {
  auto book = PagesBook();
  SearchWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));
  EXPECT_TRUE(gtk_widget_get_visible(open.panel().Widget()));
  EXPECT_TRUE(gtk_widget_get_visible(gtk_widget_get_parent(open.panel().Widget())));
  EXPECT_FALSE(gtk_widget_get_visible(open.window.TocPanel.Widget()));
  EXPECT_EQ(Text(open.panel().Label4), "Page:");
  EXPECT_EQ(Text(open.panel().Button2), "Search this page");
  EXPECT_EQ(Text(open.panel().Label1), "Everywhere:");
  EXPECT_EQ(Text(open.panel().Button1), "Find");
  EXPECT_EQ(open.Status(), "");

  open.Search("  NEEDLE\t");
  EXPECT_EQ(open.Status(), "3 Pages found");
  EXPECT_EQ(open.Captions(), (std::vector<std::string>{"Home", "NOTES.TXT", "Deep"}));
  EXPECT_EQ(open.panel().ResultNames, (std::vector<std::string>{"INDEX.HTM", "NOTES.TXT", "SUB\\DEEP.HTML"}));
  // Each result's tooltip: its caption, and its page's words around the
  // first hit, the hit marked.
  const std::string mark = "<span background=\"#ffff00\" foreground=\"#000000\">";
  EXPECT_EQ(open.panel().ResultTooltip(0), "<b>Home</b>\na " + mark + "NeEdLe</span> here");
  EXPECT_EQ(open.panel().ResultTooltip(1), "<b>NOTES.TXT</b>\n" + mark + "needle</span> without a title");
  EXPECT_EQ(open.panel().ResultTooltip(3), "");
  EXPECT_TRUE(gtk_widget_get_has_tooltip(open.panel().SearchTree));
  // The close button says what it does, in the book's words.
  EXPECT_EQ(testing::TooltipOf(open.panel().SpeedButton10), "Shut");
  EXPECT_TRUE(testing::AccessibleNameIs(open.panel().SpeedButton10, "Shut"));
  EXPECT_EQ(Text(open.panel().Edit1), "  NEEDLE\t");
  EXPECT_TRUE(gtk_widget_get_sensitive(open.panel().Button1));
  EXPECT_FALSE(testing::ShowsOwnCursor(open.window.window()));

  // Nothing is searched for blanks: results and status stay as they were.
  open.Search("   ");
  EXPECT_EQ(open.Status(), "3 Pages found");
  EXPECT_EQ(open.panel().ResultNames.size(), 3u);

  // The status has one form for any count.
  open.Search("other");
  EXPECT_EQ(open.Status(), "1 Pages found");
  EXPECT_EQ(open.Captions(), (std::vector<std::string>{"Other"}));
  open.Search("absent");
  EXPECT_EQ(open.Status(), "0 Pages found");
  EXPECT_TRUE(open.Captions().empty());
  EXPECT_TRUE(open.panel().ResultNames.empty());
}

TEST(SearchPanel, TheSearchAllPagesButtonSaysWhatItDoesWhenTheToolbarsSearchHasNoCaption) {
  // No caption at all (every imported book), an empty one, and blanks.
  for (const std::string tool : {"", "[cTool]\r\nBL6=\r\n", "[cTool]\r\nBL6=  \r\n"}) {
    SCOPED_TRACE(tool);
    auto book = archive::BookImage::FromBytes(testing::Book({
        {"XSE1.MRVC", std::string("[cSettings]\r\nDATA=") + kMemoryMode + "\r\nhome=index.htm\r\n" + tool},
        {"INDEX.HTM", "<title>Home</title>needle"},
    }));
    SearchWindow open(book);
    EXPECT_EQ(Text(open.panel().Button1), "Search all pages");
    platform::SetEntryText(open.panel().Edit1, "needle");
    testing::PressButton(GTK_WIDGET(open.panel().Button1));
    EXPECT_EQ(open.Status(), "1 Pages found");
  }
}

TEST(SearchPanel, AClickedResultOpensAndTheKeyboardOpensNothing) {
  auto book = PagesBook();
  SearchWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));
  open.Search("needle");
  ASSERT_EQ(open.panel().ResultNames.size(), 3u);

  ASSERT_TRUE(open.ClickResult(1));
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 2; }));
  EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/NOTES.TXT");

  // Moving the selection with the keyboard changes the row, not the page.
  open.GiveKeyboardFocus(open.panel().SearchTree);
  testing::SendKey(open.window.window(), GDK_KEY_Down);
  testing::Settle(0.3);
  EXPECT_EQ(open.panel().SelectedIndex(), 2);
  EXPECT_EQ(open.completed.size(), 2u);

  // Contents panel and back: the same results, still opening their pages.
  open.window.SpeedButton12Click();
  EXPECT_FALSE(gtk_widget_get_visible(open.panel().Widget()));
  open.window.SpeedButton6Click();
  EXPECT_EQ(open.Status(), "3 Pages found");
  ASSERT_TRUE(open.ClickResult(0));
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 3; }));
  EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/INDEX.HTM");
}

TEST(SearchPanel, DamagedEntryEndsTheSearchWithItsMessageAndKeepsTheResultsSoFar) {
  auto book = archive::BookImage::FromBytes(
      testing::Book({{"XSE1.MRVC", kSettings}, {"INDEX.HTM", "<title>Good</title>needle"}}) +
      testing::RawEntry("BAD.HTM", "\x78\x9c\xff\xff") + testing::Entry("LATER.HTM", "needle"));
  MessageBoxAnswerer answerer;
  SearchWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));
  open.Search("needle");
  ASSERT_EQ(answerer.seen().size(), 1u);
  EXPECT_FALSE(answerer.seen()[0].text.empty());
  EXPECT_EQ(open.Status(), "1 Pages found");
  EXPECT_EQ(open.Captions(), (std::vector<std::string>{"Good"}));
  EXPECT_TRUE(gtk_widget_get_sensitive(open.panel().Button1));
  EXPECT_FALSE(testing::ShowsOwnCursor(open.window.window()));
  open.window.WebBrowser1().Navigate("http://ebook/MISSING.HTM");
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 2; }));
  ASSERT_TRUE(open.ClickResult(0));
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 3; }));
  EXPECT_EQ(open.window.WebBrowser1().LocationURL(), "http://ebook/INDEX.HTM");
}

// 400 pages holding "needle", titled "Page 0" to "Page 399". The word
// stands at the end of a long page, so that the search reads each page
// whole and runs long enough to pause for the window's events many times.
archive::BookImage LongBook() {
  std::vector<std::pair<std::string, std::string>> entries = {{"XSE1.MRVC", kSettings}};
  for (int i = 0; i < 400; ++i)
    entries.emplace_back("P" + std::to_string(i) + ".HTM", "<title>Page " + std::to_string(i) + "</title>" +
                                                             std::string(60'000, static_cast<char>('a' + i % 26)) +
                                                             " needle");
  entries.emplace_back("INDEX.HTM", "home");
  return archive::BookImage::FromBytes(testing::Book(entries));
}

// The results for "page 1" in LongBook: every page whose number begins with 1.
void ExpectPageOneResults(SearchWindow& open) {
  std::vector<std::string> expected;
  for (int i = 0; i < 400; ++i)
    if (std::to_string(i).front() == '1') expected.push_back("Page " + std::to_string(i));
  EXPECT_EQ(open.Status(), std::to_string(expected.size()) + " Pages found");
  EXPECT_EQ(open.Captions(), expected);
  ASSERT_EQ(open.panel().ResultNames.size(), expected.size());
  EXPECT_EQ(open.panel().ResultNames.back(), "P199.HTM");
}

TEST(SearchPanel, TheWindowAnswersDuringALongSearchAndANewerQueryTakesItsPlace) {
  auto book = LongBook();
  SearchWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));

  // Runs while the search is under way, as the reader's clicks would.
  struct During {
    bool searching_seen = false;
    bool clicked = false;
    bool entered_again = false;
  } during;
  testing::Ticker reader(5, [&] {
    if (open.Status() != "Searching...") return;
    during.searching_seen = !gtk_widget_get_sensitive(open.panel().Button1) && testing::ShowsOwnCursor(open.window.window());
    if (!during.clicked && open.panel().ResultCount() >= 2) {
      during.clicked = open.ClickResult(1);
    } else if (during.clicked && !during.entered_again && open.panel().ResultCount() >= 5) {
      open.Search("page 1");  // a new query, and Enter, while the first search runs
      during.entered_again = true;
    }
    return;
  });
  open.Search("needle");
  reader.Stop();

  EXPECT_TRUE(during.searching_seen);
  EXPECT_TRUE(during.clicked);
  EXPECT_TRUE(during.entered_again);
  // The first search gave way; the list is the newer query's alone.
  ExpectPageOneResults(open);
  EXPECT_TRUE(gtk_widget_get_sensitive(open.panel().Button1));
  EXPECT_FALSE(testing::ShowsOwnCursor(open.window.window()));
  // The result clicked during the search opened.
  EXPECT_TRUE(PumpUntil([&] { return open.window.WebBrowser1().LocationURL() == "http://ebook/P1.HTM"; }));
}

TEST(SearchPanel, ResultsFollowTheTypingAndAKeystrokeInterruptsARunningSearch) {
  auto book = LongBook();
  SearchWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));
  PumpUntil([&] { return gtk_widget_get_realized(open.panel().Edit1); });

  // Typed, no Enter: the results come once typing pauses.
  platform::SetEntryText(open.panel().Edit1, "page 39");
  EXPECT_TRUE(open.Captions().empty());
  ASSERT_TRUE(PumpUntil([&] { return open.Status() == "11 Pages found"; }));
  EXPECT_EQ(open.Captions().front(), "Page 39");

  // A keystroke while a search of every page runs ends it at once; the
  // query typed last is searched after the pause.
  bool typed = false;
  testing::Ticker reader(5, [&] {
    if (!typed && open.Status() == "Searching..." && open.panel().ResultCount() >= 3) {
      platform::SetEntryText(open.panel().Edit1, "page 1");
      typed = true;
    }
    return;
  });
  open.Search("needle");
  reader.Stop();
  ASSERT_TRUE(typed);
  EXPECT_LT(open.panel().ResultCount(), 400u);  // the search of "needle" stopped
  EXPECT_EQ(open.Status(), "");
  ASSERT_TRUE(PumpUntil([&] { return open.Status() == "111 Pages found"; }));
  ExpectPageOneResults(open);
}

TEST(SearchPanel, TitleHitsComeFirstEachWithTheWordsAroundItsHitUnderIt) {
  const std::string long_title = "libstdc++: std::vector< _Tp, _Alloc > Class Template Reference";
  auto book = archive::BookImage::FromBytes(testing::Book({
      {"XSE1.MRVC", kSettings},
      {"INDEX.HTM", "<title>Home</title><p>Use a vector when a &lt; b holds.</p>"},
      {"DEQUE.HTM", "<title>libstdc++: std::deque</title><p>Unlike a vector, it grows at both ends.</p>"},
      {"VECTOR.HTM", "<title>" + long_title + "</title><p>A sequence container.</p>"},
      {"LIST.HTM", "<title>libstdc++: std::list</title><p>Nothing here.</p>"},
  }));
  SearchWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));
  open.Search("Vector");
  EXPECT_EQ(open.Status(), "3 Pages found");
  EXPECT_EQ(open.Captions(), (std::vector<std::string>{long_title, "Home", "libstdc++: std::deque"}));
  EXPECT_EQ(open.panel().ResultNames, (std::vector<std::string>{"VECTOR.HTM", "INDEX.HTM", "DEQUE.HTM"}));

  // The line under each title: the words around the hit, the hit in bold,
  // the page's text escaped; a title hit shows the page's first words.
  std::vector<std::string> snippets;
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(open.panel().SearchTree));
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter)) {
    gchar* markup = nullptr;
    gtk_tree_model_get(model, &iter, search::SearchPanel::kSnippetColumn, &markup, -1);
    snippets.push_back(markup ? markup : "");
    g_free(markup);
  }
  EXPECT_EQ(snippets, (std::vector<std::string>{"A sequence container.", "Use a <b>vector</b> when a &lt; b holds.",
                                                "Unlike a <b>vector</b>, it grows at both ends."}));

  // A long title loses its middle, so its end stays in sight.
  GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(open.panel().SearchTree), 0);
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  ASSERT_EQ(g_list_length(cells), 2u);
  PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
  g_object_get(cells->data, "ellipsize", &ellipsize, nullptr);
  g_list_free(cells);
  EXPECT_EQ(ellipsize, PANGO_ELLIPSIZE_MIDDLE);
  if (const char* shots = std::getenv("ONEBOOK_SCREENSHOTS")) {
    testing::Settle(0.5);
    testing::SavePng(testing::WidgetPixels(open.panel().Widget()), std::string(shots) + "/search_results.png");
  }
}

GtkWindow* ShownFindDialog() { return testing::VisibleWindowTitled("Find"); }

// The find dialog's text field and status line: the first of that type
// in its content area.
GtkWidget* InDialog(GtkWindow* dialog, GType type) {
  return testing::FirstDescendantOfType(gtk_dialog_get_content_area(GTK_DIALOG(dialog)), type);
}
std::string DialogEntryText(GtkWindow* dialog) {
  return platform::EntryText(InDialog(dialog, GTK_TYPE_ENTRY));
}
std::string DialogLabelText(GtkWindow* dialog) {
  return gtk_label_get_text(GTK_LABEL(InDialog(dialog, GTK_TYPE_LABEL)));
}

// The result's page: its first hit far below the top, a second one after.
std::string LongPage() {
  std::string page = "<html><head><title>Long &#8212; page &amp; more</title></head><body><p>Top</p>";
  for (int i = 0; i < 80; ++i) page += "<p>filler " + std::to_string(i) + "</p>";
  return page + "<p id=first>the first Needle</p><p>and a NEEDLE again</p></body></html>";
}

class SearchHits : public ::testing::TestWithParam<const char*> {};

TEST_P(SearchHits, AnOpenedResultMarksItsHitsUntilAnotherPageOpensOrThePanelCloses) {
  auto book = archive::BookImage::FromBytes(testing::Book({
      {"XSE1.MRVC", Settings(GetParam())},
      {"INDEX.HTM", "<title>Home</title>nothing here"},
      {"LONG.HTM", LongPage()},
      {"OTHER.HTM", "<title>Other</title><p>a needle on a page a link opens</p>"},
  }));
  SearchWindow open(book);
  ASSERT_TRUE(open.WaitForPage("INDEX.HTM"));
  open.Search("needle");
  EXPECT_EQ(open.Status(), "2 Pages found");
  // Titles read as the page's tab would show them.
  ASSERT_EQ(open.Captions(), (std::vector<std::string>{"Long \u2014 page & more", "Other"}));

  ASSERT_TRUE(open.ClickResult(0));
  ASSERT_TRUE(open.WaitForPage("LONG.HTM"));
  ASSERT_TRUE(PumpUntil([&] { return open.MarkedPixels() > 0; }));
  // The first hit is selected and in view.
  EXPECT_EQ(open.Script("String(getSelection())"), "Needle");
  EXPECT_EQ(open.Script("let r = first.getBoundingClientRect(); scrollY > 0 && r.top >= 0 && r.bottom <= innerHeight"),
            "true");
  if (const char* folder = std::getenv("ONEBOOK_SCREENSHOTS"))
    testing::SavePng(Snapshot(open.window.WebBrowser1().web_view()), std::string(folder) + "/search-hits.png");

  // "Search this page" goes on with the search: its find dialog holds the
  // query and counts the hits; closing it leaves them marked.
  testing::PressButton(GTK_WIDGET(open.panel().Button2));
  GtkWindow* find = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (find = ShownFindDialog()) != nullptr; }));
  EXPECT_EQ(DialogEntryText(find), "needle");
  EXPECT_TRUE(PumpUntil([&] { return DialogLabelText(find) == "2 found"; }));
  gtk_dialog_response(GTK_DIALOG(find), GTK_RESPONSE_CLOSE);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(find)));
  testing::Settle(0.2);
  EXPECT_GT(open.MarkedPixels(), 0);

  // A link to another page that holds the word: no marks there.
  open.Script("location.href = 'OTHER.HTM'; 'ok'");
  ASSERT_TRUE(open.WaitForPage("OTHER.HTM"));
  testing::Settle(0.5);
  EXPECT_EQ(open.MarkedPixels(), 0);

  // The result again, then the search panel closed: the marks go.
  ASSERT_TRUE(open.ClickResult(0));
  ASSERT_TRUE(open.WaitForPage("LONG.HTM"));
  ASSERT_TRUE(PumpUntil([&] { return open.MarkedPixels() > 0; }));
  testing::PressButton(GTK_WIDGET(open.panel().SpeedButton10));
  EXPECT_FALSE(gtk_widget_get_visible(open.panel().Widget()));
  EXPECT_TRUE(PumpUntil([&] { return open.MarkedPixels() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(BothServingModes, SearchHits, ::testing::Values(kMemoryMode, kFolderMode));

TEST(SearchPanel, SearchThisPageOpensTheFindDialog) {
  auto book = PagesBook();
  SearchWindow open(book);
  ASSERT_TRUE(PumpUntil([&] { return open.completed.size() == 1; }));
  testing::PressButton(GTK_WIDGET(open.panel().Button2));
  GtkWindow* find = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (find = ShownFindDialog()) != nullptr; }));
  gtk_widget_hide(GTK_WIDGET(find));
}

// Not a check: how long the results of each keystroke take to be listed on
// a real book, printed for the record. Runs when ONEBOOK_TIMED_BOOK names
// one (e.g. python3-doc's HTML built into a book); the queries are typed
// one character at a time, as a reader would.
TEST(SearchPanelTiming, FromTheTypingPauseToTheResultsListed) {
  const char* path = std::getenv("ONEBOOK_TIMED_BOOK");
  if (path == nullptr) GTEST_SKIP() << "ONEBOOK_TIMED_BOOK names no book";
  auto book = archive::BookImage::Open(path);
  SearchWindow open(book);
  PumpUntil([&] { return !open.completed.empty(); }, 30);  // the home page, where it loads
  PumpUntil([&] { return gtk_widget_get_realized(open.panel().Edit1); });
  // When the status last changed to a count: the results are listed then.
  gint64 listed_at = 0;
  gulong watch = g_signal_connect(open.panel().Label3, "notify::label", G_CALLBACK(+[](GObject* label, GParamSpec*, gpointer at) {
                                    if (std::string(gtk_label_get_text(GTK_LABEL(label))).ends_with("Pages found"))
                                      *static_cast<gint64*>(at) = g_get_monotonic_time();
                                  }),
                                  &listed_at);
  for (const std::string query : {"asyncio.taskgroup", "class", "a <= b"}) {
    std::string typed;
    for (char c : query) {
      typed += c;
      listed_at = 0;
      const gint64 typed_at = g_get_monotonic_time();
      platform::SetEntryText(open.panel().Edit1, typed.c_str());
      ASSERT_TRUE(PumpUntil([&] { return listed_at != 0; }, 60));
      const double after_pause_ms =
          static_cast<double>(listed_at - typed_at) / 1000.0 - search::SearchPanel::kTypingPauseMs;
      std::printf("%-20s %6zu results  %7.1f ms after the pause\n", ("\"" + typed + "\"").c_str(),
                  open.panel().ResultCount(), after_pause_ms);
    }
  }
  g_signal_handler_disconnect(open.panel().Label3, watch);
}

}  // namespace
}  // namespace onebook::viewer
