// The input filter with real events delivered through GTK: what is aimed at
// the page is swallowed, other widgets keep every key.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gtk_compat.h"
#include "tests/viewer/reading_window.h"

namespace onebook::viewer {
namespace {

using testing::Options;
using testing::PumpUntil;
using testing::ReadingBook;
using testing::ReadingWindow;
using testing::SendButton;
using testing::SendKey;

// The page writes down every event it sees.
const char* const kListeningPage =
    "<html><body style='height:100%'><script>"
    "window.seen = [];"
    "addEventListener('mousedown', e => seen.push('mousedown' + e.button), true);"
    "addEventListener('dblclick', e => seen.push('dblclick' + e.button), true);"
    // Modifier keys by themselves, which real input sends before the key
    // they modify, are not written down.
    "addEventListener('keydown', e => ['Shift','Control','Alt'].includes(e.key) || seen.push('key:' + e.key), true);"
    "addEventListener('contextmenu', e => { seen.push('contextmenu'); e.preventDefault(); }, true);"
    "</script>page</body></html>";

struct FilterCase {
  ReadingWindow open;
  GtkWidget* view;
  GtkWidget* search_box = gtk_entry_new();  // stands for any other field of the window; the panel's

  explicit FilterCase(const archive::BookImage& book) : open(book), view(open.window.WebBrowser1().widget()) {
    platform::BoxAppend(open.window.SearchPanelWidget(), search_box, false);
    gtk_widget_show(search_box);
    open.window.ShowInLeftArea(open.window.SearchPanelWidget());
  }
  std::string Seen() { return open.Script("seen.join(' ')"); }
  // What the page has seen, in order of the names, once every one of
  // `expected` has arrived and a moment more has passed for anything that
  // should not have come. Mouse and keys reach the page on separate ways,
  // so their relative order is not the page's to keep.
  std::vector<std::string> SeenAfter(const std::vector<std::string>& expected) {
    auto seen_list = [&] {
      std::vector<std::string> seen;
      std::string text = Seen();
      for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find(' ', start), text.size());
        seen.push_back(text.substr(start, end - start));
        start = end + 1;
      }
      std::sort(seen.begin(), seen.end());
      return seen;
    };
    PumpUntil([&] {
      auto seen = seen_list();
      return std::all_of(expected.begin(), expected.end(),
                         [&](const std::string& name) { return std::count(seen.begin(), seen.end(), name) > 0; });
    }, 5);
    testing::Settle(0.2);
    return seen_list();
  }
};

TEST(InputFilter, SwallowsRightButtonContextMenuAndCtrlKeysAimedAtThePage) {
  auto book = ReadingBook(Options({{11, '1'}}), "", {{"INDEX.HTM", kListeningPage}});
  FilterCase filter(book);
  ASSERT_TRUE(filter.open.WaitForPage("index.htm"));
  gtk_widget_grab_focus(filter.view);
  ASSERT_TRUE(PumpUntil([&] { return testing::HoldsFocus(filter.view); }));

  SendButton(filter.view, 3);
  SendButton(filter.view, 3, true);
  SendKey(filter.open.window.window(), GDK_KEY_Menu, 0);
  SendKey(filter.open.window.window(), GDK_KEY_F10, GDK_SHIFT_MASK);
  SendKey(filter.open.window.window(), GDK_KEY_a, GDK_CONTROL_MASK);
  SendKey(filter.open.window.window(), GDK_KEY_c, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  SendKey(filter.open.window.window(), GDK_KEY_b, 0);  // plain keys and the left button pass
  SendButton(filter.view, 1);
  const std::vector<std::string> passed = {"key:b", "mousedown0"};
  EXPECT_EQ(filter.SeenAfter(passed), passed);

  // Another field keeps its keys, Ctrl combinations included.
  gtk_widget_grab_focus(filter.search_box);
  ASSERT_TRUE(PumpUntil([&] { return testing::HoldsFocus(filter.search_box); }));
  SendKey(filter.open.window.window(), GDK_KEY_x, 0);
  SendKey(filter.open.window.window(), GDK_KEY_y, 0);
  SendKey(filter.open.window.window(), GDK_KEY_a, GDK_CONTROL_MASK);
  EXPECT_EQ(platform::EntryText(filter.search_box), "xy");
  int start = 0, end = 0;
  EXPECT_TRUE(gtk_editable_get_selection_bounds(GTK_EDITABLE(filter.search_box), &start, &end));
  EXPECT_EQ(end - start, 2);
  EXPECT_EQ(filter.SeenAfter(passed), passed);

  // The toolbar's commands still reach the page's window.
  filter.open.window.SpeedButton7Click();
  GtkWindow* preview = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (preview = testing::VisibleWindowTitled("Print preview")) != nullptr; }, 20));
  gtk_widget_set_visible(GTK_WIDGET(preview), FALSE);
}

TEST(InputFilter, WithoutTheOptionThePageSeesEverything) {
  auto book = ReadingBook(Options({{11, '0'}}), "", {{"INDEX.HTM", kListeningPage}});
  FilterCase filter(book);
  ASSERT_TRUE(filter.open.WaitForPage("index.htm"));
  gtk_widget_grab_focus(filter.view);
  ASSERT_TRUE(PumpUntil([&] { return testing::HoldsFocus(filter.view); }));
  SendButton(filter.view, 3);
  SendKey(filter.open.window.window(), GDK_KEY_a, GDK_CONTROL_MASK);
  SendButton(filter.view, 1);
  EXPECT_EQ(filter.SeenAfter({"contextmenu", "key:a", "mousedown0", "mousedown2"}),
            (std::vector<std::string>{"contextmenu", "key:a", "mousedown0", "mousedown2"}));
}

}  // namespace
}  // namespace onebook::viewer
