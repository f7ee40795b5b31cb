// The index pane on real widgets: the keywords of a book made from a Sphinx
// HTML Help project, narrowed by typing, opened by Enter or a click, and a
// keyword with two topics offering both.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "archive/book_image.h"
#include "platform/gtk_compat.h"
#include "search/index_panel.h"
#include "settings/text_encoding.h"
#include "tests/support/test_support.h"
#include "tests/viewer/reading_window.h"
#include "tests/viewer/viewer_test_support.h"

namespace onebook::search {
namespace {

using onebook::testing::PumpUntil;

// The Sphinx project (tests/fixtures/sphinx-htmlhelp) built into a book.
archive::BookImage SphinxBook(const onebook::testing::TemporaryFolder& folder) {
  const std::string book = folder.path() + "/spam.book";
  const std::string command = std::string(ONEBOOK_TOOL) + " build " ONEBOOK_FIXTURES
                              "/sphinx-htmlhelp/spamguide.hhp -o " + book + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return archive::BookImage::Open(book);
}

// The pane in a window of its own, shown, with the pages it asked to open.
struct IndexWindow {
  explicit IndexWindow(const archive::BookImage& book)
      : panel(KeywordList::ForBook(book, settings::BookTextEncoding())) {
    gtk_window_set_default_size(GTK_WINDOW(window), 260, 420);
    platform::WindowSetChild(window, panel.Widget());
    platform::ShowAll(window);
    panel.OnOpenPage = [this](const std::string& page) { opened.push_back(page); };
    PumpUntil([&] { return gtk_widget_get_realized(panel.KeywordTree); });
  }
  // The pane goes before its window, which would take its parts with it.
  ~IndexWindow() {
#if GTK_CHECK_VERSION(4, 0, 0)
    gtk_window_set_child(GTK_WINDOW(window), nullptr);
#else
    gtk_container_remove(GTK_CONTAINER(window), panel.Widget());
#endif
    platform::DestroyWindow(window);
  }

  std::vector<std::string> Listed() {
    std::vector<std::string> texts;
    for (size_t number : panel.ListedKeywords()) {
      const Keyword& keyword = panel.keywords().keywords()[number];
      texts.push_back(std::string(keyword.depth * 2, ' ') + keyword.text);
    }
    return texts;
  }
  // Enter, as the reader presses it in the field.
  void PressEnter() { onebook::testing::SendKey(GTK_WINDOW(window), GDK_KEY_Return); }
  void Type(const std::string& typed) {
    platform::SetEntryText(panel.KeywordEdit, typed.c_str());
    gtk_widget_grab_focus(panel.KeywordEdit);
  }
  bool ClickRow(GtkWidget* list, int row) { return onebook::testing::ClickListRow(list, row); }

  GtkWidget* window = platform::NewWindow();
  IndexPanel panel;
  std::vector<std::string> opened;
};

TEST(IndexPanel, ListsTheProjectsKeywordsNestedAndNarrowsThemAsOneTypes) {
  onebook::testing::TemporaryFolder folder;
  archive::BookImage book = SphinxBook(folder);
  IndexWindow open(book);
  EXPECT_EQ(open.Listed(), (std::vector<std::string>{"Eggs", "Spam", "  opening a tin", "  with eggs", "Tin opener",
                                                      "Widget"}));
  // Nested keywords stand in from the one they stand under.
  guint top_pad = 0, nested_pad = 0;
  GtkTreeModel* rows = gtk_tree_view_get_model(GTK_TREE_VIEW(open.panel.KeywordTree));
  GtkTreeIter row;
  ASSERT_TRUE(gtk_tree_model_iter_nth_child(rows, &row, nullptr, 1));
  gtk_tree_model_get(rows, &row, IndexPanel::kIndentColumn, &top_pad, -1);
  ASSERT_TRUE(gtk_tree_model_iter_nth_child(rows, &row, nullptr, 2));
  gtk_tree_model_get(rows, &row, IndexPanel::kIndentColumn, &nested_pad, -1);
  EXPECT_GT(nested_pad, top_pad);

  struct Case {
    const char* typed;
    std::vector<std::string> listed;
  };
  for (const Case& c : std::vector<Case>{
           {"t", {"Tin opener"}},
           {"TIN", {"Tin opener"}},            // letter case folded
           {"sp", {"Spam", "  opening a tin", "  with eggs"}},  // a keyword brings those under it
           {"with", {"Spam", "  with eggs"}},  // a nested keyword comes under the one it stands under
           {"x", {}},
           {"", {"Eggs", "Spam", "  opening a tin", "  with eggs", "Tin opener", "Widget"}},
       }) {
    SCOPED_TRACE(c.typed);
    open.Type(c.typed);
    EXPECT_EQ(open.Listed(), c.listed);
  }
  EXPECT_TRUE(open.opened.empty());
}

TEST(IndexPanel, EnterOrAClickOpensATopicAndAKeywordWithTwoOffersBoth) {
  onebook::testing::TemporaryFolder folder;
  archive::BookImage book = SphinxBook(folder);
  IndexWindow open(book);

  // Enter opens the first keyword beginning with what was typed, even where
  // the one it stands under is listed above it.
  open.Type("with");
  open.PressEnter();
  EXPECT_EQ(open.opened, (std::vector<std::string>{"eggs.html#index-1"}));

  // A click on a keyword with one topic opens it.
  open.Type("");
  ASSERT_TRUE(open.ClickRow(open.panel.KeywordTree, 4));  // "Tin opener"
  EXPECT_EQ(open.opened.back(), "tins.html#index-1");
  EXPECT_FALSE(gtk_widget_is_visible(open.panel.TopicList));

  // A heading without a topic opens nothing.
  const size_t opened_before = open.opened.size();
  ASSERT_TRUE(open.ClickRow(open.panel.KeywordTree, 1));  // "Spam"
  EXPECT_EQ(open.opened.size(), opened_before);

  // "Widget" stands for two pages: both are offered, and the one clicked opens.
  open.Type("wid");
  open.PressEnter();
  EXPECT_EQ(open.opened.size(), opened_before);
  ASSERT_EQ(open.panel.ListedTopics().size(), 2u);
  EXPECT_TRUE(gtk_widget_is_visible(open.panel.TopicList));
  EXPECT_EQ(open.panel.ListedTopics()[0].page, "index.html#index-0");
  ASSERT_TRUE(open.ClickRow(open.panel.TopicList, 1));
  EXPECT_EQ(open.opened.back(), "tins.html#index-0");

  // The topics go once the reader types again.
  open.Type("w");
  EXPECT_FALSE(gtk_widget_is_visible(open.panel.TopicList));
}

TEST(IndexPanel, ABookWithoutKeywordsListsItsPagesTitles) {
  auto book = archive::BookImage::FromBytes(onebook::testing::Book({
      {"B.HTM", "<title>Beta page</title>x"},
      {"A.HTM", "<title>alpha page</title>x"},
      {"PIC.JPG", "x"},
  }));
  IndexWindow open(book);
  EXPECT_EQ(open.Listed(), (std::vector<std::string>{"alpha page", "Beta page"}));
  open.Type("B");
  open.PressEnter();
  EXPECT_EQ(open.opened, (std::vector<std::string>{"B.HTM"}));
}

// In the main window: Ctrl+I shows the pane in the left area, in place of
// the other panels, and a keyword's topic opens there at its anchor.
TEST(IndexPanel, CtrlIShowsItInTheMainWindowWhereItsTopicsOpen) {
  onebook::testing::TemporaryFolder folder;
  archive::BookImage book = SphinxBook(folder);
  onebook::testing::ReadingWindow open(book);
  ASSERT_TRUE(open.WaitForPages(1));
  EXPECT_EQ(open.window.IndexPanelWidget(), nullptr);  // made when first asked for

  onebook::testing::SendKey(open.window.window(), GDK_KEY_i, GDK_CONTROL_MASK);
  ASSERT_TRUE(PumpUntil([&] { return open.window.IndexPanelWidget() != nullptr; }));
  EXPECT_TRUE(gtk_widget_get_visible(open.window.Panel2));
  EXPECT_TRUE(gtk_widget_get_visible(open.window.IndexPanelWidget()));
  EXPECT_FALSE(gtk_widget_get_visible(open.window.ContentsPanelWidget()));
  EXPECT_FALSE(gtk_widget_get_visible(open.window.SearchPanelWidget()));

  platform::SetEntryText(open.window.IndexPanel->KeywordEdit, "with");
  gtk_widget_grab_focus(open.window.IndexPanel->KeywordEdit);
  onebook::testing::SendKey(open.window.window(), GDK_KEY_Return);
  EXPECT_TRUE(open.Shows("http://ebook/eggs.html#index-1"));

  // The contents panel takes the area back; the index pane hides.
  open.window.SpeedButton12Click();
  EXPECT_FALSE(gtk_widget_get_visible(open.window.IndexPanelWidget()));
  EXPECT_TRUE(gtk_widget_get_visible(open.window.ContentsPanelWidget()));
}

}  // namespace
}  // namespace onebook::search
