// The contents panel with the real tree view and web view: the tree filled
// from the book, pages opened by selection, the panel's buttons, pictures
// and where the keyboard goes.
#include <gtest/gtest.h>

#include "tests/viewer/reading_window.h"

namespace onebook::viewer {
namespace {

using testing::Options;
using testing::PressButton;
using testing::PumpUntil;
using testing::ReadingBook;
using testing::ReadingWindow;

const char* const kContents =
    "Start = a.htm\n"
    "  Inside = b.htm\n"
    "    Deeper = c.htm\n"
    "Chapter without a page\n"
    "Last = Index.htm\n";

std::vector<std::pair<std::string, std::string>> Pages() {
  return {{"A.HTM", "<title>A</title>a"}, {"B.HTM", "b"}, {"C.HTM", "c"}, {"INDEX.HTM", "home"}};
}

// The contents above, with blanks around the last node's stored page name
// (the readable contents form trims them away).
std::vector<std::pair<std::string, std::string>> PagesWithPaddedContents() {
  contents::ContentsTree tree = contents::ParseContentsText(kContents, {});
  tree.top_level().back()->data = contents::MakeTocNodeData(" Index.htm ");
  auto pages = Pages();
  pages.emplace_back("XTOC.MRVC", contents::WriteContentsStream(tree));
  return pages;
}

bool Visible(GtkWidget* widget) { return gtk_widget_get_visible(widget); }

// A click's way: the row under the cursor is selected.
void PutCursorOn(contents::TTreeViewEx& tree, const char* row) {
  GtkTreePath* path = gtk_tree_path_new_from_string(row);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(tree.Widget()), path, nullptr, FALSE);
  gtk_tree_path_free(path);
}

std::string Pixels(GdkPixbuf* picture) {
  return std::string(reinterpret_cast<const char*>(gdk_pixbuf_get_pixels(picture)),
                     static_cast<size_t>(gdk_pixbuf_get_rowstride(picture) * gdk_pixbuf_get_height(picture)));
}

TEST(ContentsPanel, StartsOnTheFirstNodeAndSelectingANodeOpensItsPage) {
  auto book = ReadingBook(Options({{20, '1'}}), "", PagesWithPaddedContents(),
                          "[PFiles]\r\nUseTOC=1\r\nUseTOCauto=1\r\n");
  ReadingWindow open(book);
  TBB1& window = open.window;
  ASSERT_TRUE(open.WaitForPage("a.htm"));
  EXPECT_EQ(open.SelectedCaption(), "Start");
  // Set as stored by the tree, then upper-cased by the before-navigate
  // handler as the page is offered for navigation.
  EXPECT_EQ(window.CurrentPage, "A.HTM");
  EXPECT_TRUE(gtk_widget_get_visible(window.Panel2));
  EXPECT_TRUE(Visible(window.TocPanel.Widget()));
  EXPECT_FALSE(Visible(window.SearchPanel.Widget()));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(window.TocPanel.TocLabel)), "Table of Contents");
  // The first page keeps the keyboard in the page, with the panel shown.
  EXPECT_FALSE(testing::HoldsFocus(window.TocPanel.TOCtree.Widget()));

  // The stored name's blanks go from the address.
  PutCursorOn(window.TocPanel.TOCtree, "2");
  ASSERT_TRUE(open.WaitForPage("Index.htm"));
  EXPECT_EQ(window.CurrentPage, "INDEX.HTM");
  // From the second page on, the tree has the keyboard.
  EXPECT_TRUE(PumpUntil([&] { return testing::HoldsFocus(window.TocPanel.TOCtree.Widget()); }));

  // A node without a page opens nothing and keeps the current page.
  size_t pages = open.completed.size();
  PutCursorOn(window.TocPanel.TOCtree, "1");
  EXPECT_EQ(open.SelectedCaption(), "Chapter without a page");
  testing::Settle();
  EXPECT_EQ(open.completed.size(), pages);
  EXPECT_EQ(window.CurrentPage, "INDEX.HTM");
  EXPECT_EQ(open.Shown(), "http://ebook/Index.htm");

  // A node below collapsed ones is shown by expanding its ancestors.
  window.TocPanel.TOCtree.Select(open.Node("Deeper"));
  ASSERT_TRUE(open.WaitForPage("c.htm"));
  EXPECT_TRUE(window.TocPanel.TOCtree.Expanded(*open.Node("Start")));
  EXPECT_TRUE(window.TocPanel.TOCtree.Expanded(*open.Node("Inside")));
}

TEST(ContentsPanel, CloseAndContentButtonsHideAndShowTheSameTree) {
  auto book = ReadingBook(Options({}), kContents, Pages(), "[PFiles]\r\nUseTOC=1\r\n");
  ReadingWindow open(book);
  TBB1& window = open.window;
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  EXPECT_FALSE(gtk_widget_get_visible(window.Panel2));  // hidden without UseTOCauto
  EXPECT_EQ(window.TocPanel.TOCtree.Selected(), nullptr);

  window.SpeedButton12Click();
  EXPECT_TRUE(gtk_widget_get_visible(window.Panel2));
  EXPECT_TRUE(Visible(window.TocPanel.Widget()));
  window.TocPanel.TOCtree.SetExpanded(*open.Node("Start"), true);
  window.TocPanel.TOCtree.Select(open.Node("Inside"));
  ASSERT_TRUE(open.WaitForPage("b.htm"));
  int width_with_panel = gtk_widget_get_allocated_width(window.WebBrowser1().widget());

  EXPECT_EQ(testing::TooltipOf(window.TocPanel.SpeedButton11), "Close");
  PressButton(GTK_WIDGET(window.TocPanel.SpeedButton11));
  EXPECT_FALSE(gtk_widget_get_visible(window.Panel2));
  EXPECT_FALSE(Visible(window.TocPanel.Widget()));
  EXPECT_FALSE(Visible(window.SearchPanel.Widget()));
  // The page takes the freed width.
  EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_allocated_width(window.WebBrowser1().widget()) > width_with_panel; }));

  size_t pages = open.completed.size();
  window.SpeedButton12Click();
  EXPECT_TRUE(Visible(window.TocPanel.Widget()));
  EXPECT_EQ(open.SelectedCaption(), "Inside");
  EXPECT_TRUE(window.TocPanel.TOCtree.Expanded(*open.Node("Start")));
  testing::Settle();
  EXPECT_EQ(open.completed.size(), pages);  // showing opens nothing

  // The two panels of the left area exclude each other.
  window.ShowInLeftArea(window.SearchPanel.Widget());
  EXPECT_TRUE(Visible(window.SearchPanel.Widget()));
  EXPECT_FALSE(Visible(window.TocPanel.Widget()));
  window.SpeedButton12Click();
  EXPECT_FALSE(Visible(window.SearchPanel.Widget()));
  EXPECT_TRUE(Visible(window.TocPanel.Widget()));
}

TEST(ContentsPanel, TakingTheFocusNeverSelectsAndOpensNothing) {
  // Nothing selected, the panel shown: later pages give the tree the
  // keyboard, which must not select (and so open) its first node.
  auto book = ReadingBook(Options({}), kContents, Pages(), "[PFiles]\r\nUseTOC=1\r\nUseTOCauto=1\r\n");
  ReadingWindow open(book);
  TBB1& window = open.window;
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  window.WebBrowser1().Navigate("http://ebook/B.HTM");
  ASSERT_TRUE(open.WaitForPage("B.HTM"));
  EXPECT_TRUE(PumpUntil([&] { return testing::HoldsFocus(window.TocPanel.TOCtree.Widget()); }));
  testing::Settle();
  EXPECT_EQ(window.TocPanel.TOCtree.Selected(), nullptr);
  EXPECT_EQ(open.Shown(), "http://ebook/B.HTM");
}

TEST(ContentsPanel, PicturesFollowTheNodesPlaceAndExpansion) {
  auto book = ReadingBook(Options({}),
                          "Book = a.htm\n"
                          "  Chapter = b.htm\n"
                          "    Section = c.htm\n"
                          "Single = index.htm\n",
                          Pages(), "[PFiles]\r\nUseTOC=1\r\nUseTOCauto=1\r\n");
  ReadingWindow open(book);
  TBB1& window = open.window;
  contents::TTreeViewEx& tree = window.TocPanel.TOCtree;
  const auto& images = tree.Images();
  ASSERT_EQ(images.size(), 3u);
  for (const auto& image : images) {
    EXPECT_EQ(gdk_pixbuf_get_width(image.get()), 16);
    EXPECT_EQ(gdk_pixbuf_get_height(image.get()), 16);
  }
  EXPECT_NE(Pixels(images[0].get()), Pixels(images[1].get()));  // closed book, open book
  EXPECT_NE(Pixels(images[1].get()), Pixels(images[2].get()));  // open book, page
  EXPECT_NE(Pixels(images[0].get()), Pixels(images[2].get()));

  const contents::ContentsNode& top = *open.Node("Book");
  const contents::ContentsNode& chapter = *open.Node("Chapter");
  EXPECT_EQ(tree.DrawnPicture(top), images[0].get());
  EXPECT_EQ(tree.DrawnPicture(*open.Node("Single")), images[0].get());  // no children: still a closed book
  tree.SetExpanded(top, true);
  EXPECT_EQ(tree.DrawnPicture(top), images[1].get());
  // Below the top level every node is a page, with children or not.
  EXPECT_EQ(tree.DrawnPicture(chapter), images[2].get());
  tree.SetExpanded(chapter, true);
  EXPECT_EQ(tree.DrawnPicture(chapter), images[2].get());
  EXPECT_EQ(tree.DrawnPicture(*open.Node("Section")), images[2].get());
  // Selecting does not change a picture; collapsing closes the book again.
  tree.Select(&top);
  EXPECT_EQ(tree.DrawnPicture(top), images[1].get());
  tree.SetExpanded(top, false);
  EXPECT_EQ(tree.DrawnPicture(top), images[0].get());
}

TEST(ContentsPanel, ShownWithoutContentsTheTreeIsEmptyAndTheSequenceIdle) {
  auto book = ReadingBook(Options({{20, '1'}}), kContents, Pages(), "[PFiles]\r\nUseTOC=0\r\nUseTOCauto=1\r\n");
  ReadingWindow open(book);
  TBB1& window = open.window;
  testing::Settle(0.5);
  // Position 20 selects the first node, and there is none: no page opens.
  EXPECT_TRUE(open.completed.empty());
  EXPECT_TRUE(Visible(window.TocPanel.Widget()));
  EXPECT_TRUE(window.TocPanel.TOCtree.Items().empty());
  window.SpeedButton2Click();
  window.SpeedButton1Click();
  window.SpeedButton4Click();
  testing::Settle();
  EXPECT_TRUE(open.completed.empty());
  EXPECT_FALSE(window.WebBrowser1().HasDocument());
}

TEST(ContentsPanel, ALoadedTreeKeepsCaptionsAndDataBlocks) {
  // Captions in the book's code page reach the screen as UTF-8.
  auto book = ReadingBook(Options({}), "\xcf\xf0\xe8\xe2\xe5\xf2 = a.htm\n", Pages(),
                          "[PFiles]\r\nUseTOC=1\r\n[cInfo]\r\ntitle=\xca\xed\xe8\xe3\xe0\r\n");
  ReadingWindow open(book);
  TBB1& window = open.window;
  ASSERT_EQ(window.TocPanel.TOCtree.Items().top_level().size(), 1u);
  const contents::ContentsNode& node = *window.TocPanel.TOCtree.Items().top_level().front();
  EXPECT_EQ(node.caption, "\xcf\xf0\xe8\xe2\xe5\xf2");
  ASSERT_TRUE(node.data.has_value());
  EXPECT_EQ(node.data->size(), contents::kTocNodeDataSize);
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(window.TocPanel.TOCtree.Widget()));
  GtkTreeIter row;
  ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &row));
  gchar* shown = nullptr;
  gtk_tree_model_get(model, &row, 0, &shown, -1);
  EXPECT_STREQ(shown, "Привет");
  g_free(shown);
  int32_t size = 0;
  window.TocPanel.TOCtreeRequestDataSize(node, size);
  EXPECT_EQ(size, 512);
}

}  // namespace
}  // namespace onebook::viewer
