// The toolbar, the window frame, the splash window and the About box, on
// the real viewer window.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "about/about_window.h"
#include "platform/desktop_open.h"
#include "platform/motif_hints.h"
#include "archive/book_image.h"
#include "startup/splash_window.h"
#include "tests/bitmap_fixture.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/main_window.h"

namespace onebook::viewer {
namespace {

using testing::CountPixels;
using testing::MessageBoxAnswerer;
using testing::PressButton;
using testing::PumpUntil;
using testing::WidgetPixels;
using testing::SolidBitmap;

// The allocated size is what layout gave the widget, so it means something only once the window
// has been shown and laid out; ShownWindow waits for that before a test measures anything.
int Width(GtkWidget* widget) { return gtk_widget_get_allocated_width(widget); }
int Height(GtkWidget* widget) { return gtk_widget_get_allocated_height(widget); }
bool Visible(GtkWidget* widget) { return gtk_widget_get_visible(widget); }
std::string Tooltip(const ToolbarButton& button) { return testing::TooltipOf(button.widget()); }

// An option string: every position "0" except a sizeable, centred window
// with all its buttons (29-33), then the positions given.
std::string Options(const std::map<size_t, char>& positions) {
  std::string options = "0000000000000000000000000000201110";
  // Positions count from one, so position 29 is written at index 28. The index is not checked: a
  // position must lie between 1 and 34, the length of the string above.
  for (auto [position, value] : positions) options[position - 1] = value;
  return options;
}

// Puts a whole book together in memory: the settings entry first, then the given entries, then the
// page that home names. The settings text lands after the home line, still inside [cSettings], so
// it has to open its own section, such as [cTool], for keys that belong elsewhere.
archive::BookImage BookWith(const std::string& options, const std::string& settings,
                            std::vector<std::pair<std::string, std::string>> entries = {}) {
  entries.insert(entries.begin(), {"XSE1.MRVC", "[cSettings]\r\nDATA=" + options + "\r\nhome=index.htm\r\n" + settings});
  entries.push_back({"INDEX.HTM", "<p>page</p>"});
  return archive::BookImage::FromBytes(testing::Book(entries));
}

// Brings the real window up as far as a reader would see it, inside the constructor. Messages
// raised by set-up therefore appear while this object is being built, and a test that expects one
// needs its MessageBoxAnswerer alive beforehand.
struct ShownWindow {
  // The window keeps a reference to its book, so the book lives here.
  explicit ShownWindow(archive::BookImage book_image)
      : book(std::move(book_image)), window(book, "", testing::ExtensionFolder()) {
    window.FormCreate();
    window.show();
    // The buttons' places are known once the window has been laid out.
    PumpUntil([&] { return Width(window.toolbar_panel()) > 1 || !Visible(window.toolbar_panel()); });
    // The wait above also ends when the toolbar is hidden, since its width would then never grow
    // and the wait would run to its timeout. The short settling afterwards lets the remaining
    // events run before positions are read.
    testing::Settle(0.1);
  }
  // Left edge relative to the toolbar panel.
  int Left(GtkWidget* widget) {
#if GTK_CHECK_VERSION(4, 0, 0)
    // The translate call below writes through pointers to double in GTK 4 and to int in GTK 3, so
    // the variables must change type with the toolkit; the result is cut to int for both.
    double x = 0, y = 0;
#else
    int x = 0, y = 0;
#endif
    gtk_widget_translate_coordinates(widget, window.toolbar_panel(), 0, 0, &x, &y);
    return static_cast<int>(x);
  }
  // The index here is the "row" the tests use, and it is one less than the option position that
  // shows the button: position 9 shows row 8. The last row, 9, is SpeedButton12, which goes with
  // position 10 and caption BL10.
  std::vector<ToolbarButton*> Buttons() {
    auto& w = window;
    return {&w.SpeedButton1, &w.SpeedButton2, &w.SpeedButton3, &w.SpeedButton4, &w.SpeedButton5,
            &w.SpeedButton6, &w.SpeedButton7, &w.SpeedButton8, &w.SpeedButton9, &w.SpeedButton12};
  }
  // Must stay declared before the window: members are built in this order and destroyed in
  // reverse, so the book exists when the window takes its reference and is still there while the
  // window is torn down.
  archive::BookImage book;
  TBB1 window;
};

// Buttons stand in an order of their own, not by row: 0, 1, 4, 2, 3, 9, 5, 6, 7, 8. Each left edge
// is the number of shown buttons before it times the width plus one, so with ten buttons of 48 the
// last begins at 9 * 49 = 441, and with two of 60 the second begins at 61.
TEST(Toolbar, ShownButtonsStandInTheirOrderAtExactlyTheirSize) {
  struct Case {
    std::map<size_t, char> positions;
    int width;
    std::vector<std::pair<size_t, int>> expected;  // (button row, left) in order
  } cases[] = {
      {{{1, '1'}, {2, '1'}, {3, '1'}, {4, '1'}, {5, '1'}, {6, '1'}, {7, '1'}, {8, '1'}, {9, '1'}, {10, '1'}},
       48,
       {{0, 0}, {1, 49}, {4, 98}, {2, 147}, {3, 196}, {9, 245}, {5, 294}, {6, 343}, {7, 392}, {8, 441}}},
      {{{9, '1'}}, 48, {{8, 0}}},
      {{{1, '1'}, {5, '1'}}, 60, {{0, 0}, {4, 61}}},
      {{}, 48, {}},
  };
  for (const Case& c : cases) {
    ShownWindow shown(BookWith(Options(c.positions),
                               "[cTool]\r\nbuttonwidth=" + std::to_string(c.width) + "\r\nbuttonheight=40\r\n"
                               "BL1=A caption far too long to fit on any toolbar button\r\n"));
    auto buttons = shown.Buttons();
    // The loop over the expected buttons cannot notice one too many, so the shown ones are counted
    // first. In the case with no buttons this count is the whole check of the buttons, as that
    // loop has nothing to go through.
    size_t visible = 0;
    for (ToolbarButton* button : buttons) visible += button->get_visible();
    EXPECT_EQ(visible, c.expected.size());
    for (auto [row, left] : c.expected) {
      ToolbarButton& button = *buttons[row];
      ASSERT_TRUE(button.get_visible()) << row;
      EXPECT_EQ(shown.Left(button.widget()), left) << row;
      EXPECT_EQ(Width(button.widget()), c.width) << row;  // a long caption does not widen it
      EXPECT_EQ(Height(button.widget()), 40) << row;
    }
    // The panel still stands, with its logo, when no button shows.
    EXPECT_TRUE(Visible(shown.window.toolbar_panel()));
    // The same lower bound holds for the case without buttons, so the height of the panel cannot
    // come from the buttons alone.
    EXPECT_GE(Height(shown.window.toolbar_panel()), 46);
    EXPECT_TRUE(shown.window.Image1.get_visible());
  }
}

TEST(Toolbar, CaptionsColoursAndPicturesComeFromTheSettings) {
  // Colours come either as a name or as a hexadecimal number after a dollar sign, with blue in the
  // high byte of the three: $00FF0000 is pure blue. BL6 is set although position 6 is off, because
  // the Search caption is kept apart from whether its button shows.
  std::string settings = "[cTool]\r\nbgColor=clred\r\ntxColor=$00FF0000\r\nBL1=Back\r\nBL6=Find\r\nBL10=Contents\r\n";
  ShownWindow shown(BookWith(Options({{1, '1'}}), settings, {{"B2.MRVC", SolidBitmap(20, 10, 0, 255, 0)}}));
  auto buttons = shown.Buttons();
  EXPECT_EQ(buttons[0]->caption(), "Back");
  EXPECT_EQ(buttons[1]->caption(), "");  // no BL2: an empty caption, the picture alone
  EXPECT_EQ(buttons[9]->caption(), "Contents");
  EXPECT_EQ(shown.window.SearchButtonCaption(), "Find");
  // Every button takes the caption colour, hidden ones too; red is the low byte.
  for (ToolbarButton* button : buttons) {
    ASSERT_TRUE(button->caption_colour());
    const GdkRGBA caption_colour = *button->caption_colour();
    // The string returned by GDK belongs to the caller, hence the g_free once it has been
    // compared.
    gchar* colour = gdk_rgba_to_string(&caption_colour);
    EXPECT_STREQ(colour, "rgb(0,0,255)");
    g_free(colour);
  }
  // B2 replaces Next's built-in picture; the others keep theirs (16 x 16).
  EXPECT_EQ(gdk_pixbuf_get_width(buttons[1]->picture().get()), 20);
  EXPECT_EQ(gdk_pixbuf_get_width(buttons[0]->picture().get()), 16);

  // The panel shows its colour where no button stands.
  GtkWidget* panel = shown.window.toolbar_panel();
  std::vector<int> seen = {-1, -1, -1};  // no picture read
  // Reads one pixel of the panel's bottom row, 200 pixels from the left, well away from the single
  // button at the left edge. It returns false while there is no picture yet, so PumpUntil simply
  // tries again.
  auto bottom_row_shows_red = [&] {
    testing::Pixels pixels = WidgetPixels(panel);
    if (!pixels) return false;
    GdkPixbuf* picture = pixels.get();
    // Rows may be padded, so the last row is found by rowstride and not by width times channels.
    // Within the row the offset is 200 times the channel count, 600 bytes for a picture of three
    // channels.
    const guint8* pixel = gdk_pixbuf_get_pixels(picture) +
                          static_cast<ptrdiff_t>(gdk_pixbuf_get_height(picture) - 1) * gdk_pixbuf_get_rowstride(picture) +
                          200 * gdk_pixbuf_get_n_channels(picture);
    // Stored before the comparison so that a failure can print the last colour found; three times
    // -1 in that message means that no picture could be read at all.
    seen = {pixel[0], pixel[1], pixel[2]};
    return seen == std::vector<int>{255, 0, 0};
  };
  EXPECT_TRUE(PumpUntil(bottom_row_shows_red, 5)) << seen[0] << "," << seen[1] << "," << seen[2];
}

TEST(Toolbar, EveryButtonSaysWhatItDoesAlsoWithoutACaption) {
  // The tooltip, and whether the name read out is `name`.
  auto explained = [](ToolbarButton& button, const std::string& name) {
    // The two differ on purpose: the tooltip adds the shortcut in brackets, while the accessible
    // name is expected to be the bare words.
    return std::make_pair(Tooltip(button), testing::AccessibleNameIs(button.widget(), name));
  };
  // Captions only for Next and Exit; Back and Next step through the contents.
  ShownWindow contents(BookWith(Options({{1, '1'}, {2, '1'}, {9, '1'}, {20, '1'}}), "[cTool]\r\nBL2=Weiter\r\nBL9=Ende\r\n"));
  auto buttons = contents.Buttons();
  EXPECT_EQ(explained(*buttons[0], "Previous page of the contents"),
            std::make_pair(std::string("Previous page of the contents (Alt+Left)"), true));
  // The book's own caption wins.
  EXPECT_EQ(explained(*buttons[1], "Weiter"), std::make_pair(std::string("Weiter (Alt+Right)"), true));
  // Exit's tooltip is the caption alone, with no shortcut in brackets after it.
  EXPECT_EQ(explained(*buttons[8], "Ende"), std::make_pair(std::string("Ende"), true));
  // Buttons not shown are explained all the same.
  for (ToolbarButton* button : buttons) {
    EXPECT_FALSE(Tooltip(*button).empty());
    EXPECT_TRUE(testing::HasAccessibleName(button->widget()));
  }
  EXPECT_TRUE(testing::AccessibleNameIs(contents.window.TocPanel.SpeedButton11, "Close"));
  // The search panel's button takes the Search button's caption; here there
  // is none, and it says what it does in its own words.
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(contents.window.SearchPanel.Button1)), "Search all pages");

  // What Back and Next do follows the book's options.
  ShownWindow history(BookWith(Options({{1, '1'}, {20, '0'}}), ""));
  EXPECT_EQ(Tooltip(*history.Buttons()[0]), "Back to the page before (Alt+Left)");
  // Options leaves position 20 at '0', the value that gave the history wording just above, so this
  // also shows that page turning at position 27 takes precedence in the wording. Next and Stop are
  // not shown here, and their tooltips are set nevertheless.
  ShownWindow turning(BookWith(Options({{1, '1'}, {27, '1'}}), ""));
  EXPECT_EQ(Tooltip(*turning.Buttons()[1]), "Resume turning the pages (Alt+Right)");
  EXPECT_EQ(Tooltip(*turning.Buttons()[4]), "Stop loading and turning the pages");
}

// Each case breaks one thing: a colour that is no known name or number, one with the wrong prefix,
// an entry that is no bitmap, and a bitmap cut off after 60 bytes.
TEST(Toolbar, BadColoursAndBitmapsAreReportedAndEndTheToolbarThere) {
  struct Case {
    std::string settings;
    std::vector<std::pair<std::string, std::string>> entries;
    std::map<size_t, char> positions;
    std::string message;
  } cases[] = {
      {"[cTool]\r\nbgColor=sky blue\r\n", {}, {{1, '1'}}, "'sky blue' is not a valid integer value"},
      {"[cTool]\r\ntxColor=#FF0000\r\n", {}, {{1, '1'}}, "'#FF0000' is not a valid integer value"},
      {"", {{"B3.MRVC", "GIF89a not a bitmap"}}, {{1, '1'}}, "Bitmap image is not valid"},
      {"", {{"LOGO.MRVC", SolidBitmap(4, 4).substr(0, 60)}}, {{1, '1'}, {16, '1'}}, "Bitmap image is not valid"},
  };
  for (const Case& c : cases) {
    // Has to exist before the window, because the message box opens during the window's set-up and
    // needs something to answer it.
    MessageBoxAnswerer answerer;
    ShownWindow shown(BookWith(Options(c.positions), c.settings + "[cEve]\r\nstart=Welcome\r\n", c.entries));
    // The error ends creation's set-up: the start message never shows.
    ASSERT_EQ(answerer.seen().size(), 1u) << c.message;
    EXPECT_EQ(answerer.seen()[0].text, c.message);
  }
}

// The colour and both pictures are broken in ways that would be reported if they were loaded, as
// the test before shows, so the absence of a message is the proof that they were left alone.
TEST(Toolbar, PositionNineteenMeansNoToolbarAndNothingOfItIsRead) {
  MessageBoxAnswerer answerer;
  ShownWindow shown(BookWith(Options({{1, '1'}, {16, '1'}, {19, '1'}}), "[cTool]\r\nbgColor=nonsense\r\n",
                             {{"LOGO.MRVC", "bad"}, {"B1.MRVC", "bad"}}));
  EXPECT_FALSE(Visible(shown.window.toolbar_panel()));
  EXPECT_FALSE(gtk_widget_get_sensitive(shown.window.toolbar_panel()));
  EXPECT_FALSE(shown.window.SpeedButton1.get_visible());
  // Gives a message box that comes late the time to appear; without it the empty list would prove
  // little.
  testing::Settle(0.2);
  EXPECT_TRUE(answerer.seen().empty());
}

TEST(Toolbar, PositionThirtyFourPutsTheToolbarAtTheBottom) {
  ShownWindow top(BookWith(Options({{1, '1'}}), ""));
  ShownWindow bottom(BookWith(Options({{1, '1'}, {34, '1'}}), ""));
  GtkAllocation place{};
  gtk_widget_get_allocation(top.window.toolbar_panel(), &place);
  EXPECT_EQ(place.y, 0);
  gtk_widget_get_allocation(bottom.window.toolbar_panel(), &place);
  // Compares the bottom edges, so the check holds whatever height the toolbar has.
  EXPECT_EQ(place.y + place.height, Height(GTK_WIDGET(bottom.window.window())));
  EXPECT_TRUE(bottom.window.SpeedButton1.get_visible());
}

// Position 16 chooses the logo: '1' the book's own picture, '2' no logo, '0' the built-in one, 32
// pixels wide. With '1' and no LOGO.MRVC in the book there is no picture and the widget shrinks to
// nothing visible. Position 17 turns on stretching.
TEST(Toolbar, TheLogoIsLoadedStretchedHiddenOrBuiltIn) {
  ShownWindow loaded(BookWith(Options({{16, '1'}}), "", {{"LOGO.MRVC", SolidBitmap(30, 20)}}));
  EXPECT_EQ(Width(loaded.window.Image1.widget()), 30);
  EXPECT_FALSE(loaded.window.Image1.stretch());
  ShownWindow stretched(BookWith(Options({{16, '1'}, {17, '1'}}), "", {{"LOGO.MRVC", SolidBitmap(30, 20)}}));
  EXPECT_TRUE(stretched.window.Image1.stretch());
  ShownWindow empty(BookWith(Options({{16, '1'}}), ""));
  EXPECT_FALSE(empty.window.Image1.picture());
  EXPECT_LE(Width(empty.window.Image1.widget()), 1);  // GTK 3 gives one pixel at least, GTK 4 none: nothing shows
  ShownWindow hidden(BookWith(Options({{16, '2'}}), ""));
  EXPECT_FALSE(hidden.window.Image1.get_visible());
  ShownWindow built_in(BookWith(Options({{16, '0'}}), ""));
  EXPECT_EQ(gdk_pixbuf_get_width(built_in.window.Image1.picture().get()), 32);
}

TEST(Toolbar, TheBuiltInLogosMagentaIsTransparent) {
  // A grey with three equal bytes reads the same in either byte order, so the pixel checks below
  // do not depend on how the setting orders its colours.
  ShownWindow built_in(BookWith(Options({}), "[cTool]\r\nbgColor=$E0E0E0\r\n"));
  // Waiting for the toolbar's colour inside the logo shows two things at once: the widget has been
  // painted, and there are transparent places in it. The checks that follow would mean nothing on
  // a picture not yet drawn.
  ASSERT_TRUE(PumpUntil([&] { return CountPixels(WidgetPixels(built_in.window.Image1.widget()), 0xE0, 0xE0, 0xE0) > 0; }));
  auto logo = WidgetPixels(built_in.window.Image1.widget());
  EXPECT_EQ(CountPixels(logo, 0xFF, 0x00, 0xFF, 60), 0);  // no magenta, not even blended at an edge
  EXPECT_GT(CountPixels(logo, 26, 77, 153, 20), 100);     // the book drawn on the toolbar's colour
  // A logo from the book shows as it is, magenta included.
  ShownWindow loaded(BookWith(Options({{16, '1'}}), "", {{"LOGO.MRVC", SolidBitmap(30, 20, 0xFF, 0x00, 0xFF)}}));
  ASSERT_TRUE(PumpUntil([&] { return CountPixels(WidgetPixels(loaded.window.Image1.widget()), 0xFF, 0x00, 0xFF) == 30 * 20; }));
}

TEST(Toolbar, ClickingTheLogoOpensTheLogoAddress) {
  std::vector<std::string> opened;
  // Replaces the launcher for the whole process, so that addresses are collected and no program
  // starts. The function refers to the local list, which is why it must be taken out again before
  // the test ends.
  platform::SetShellLauncher([&](const std::string& uri) { opened.push_back(uri); });
  auto click = [](const ToolbarLogo& logo) {
#if GTK_CHECK_VERSION(4, 0, 0)
    testing::ClickAt(logo.widget(), 2, 2);
#else
    GdkEvent* event = gdk_event_new(GDK_BUTTON_RELEASE);
    // gdk_event_free gives up a reference to the event's window, so the event needs one of its
    // own; without g_object_ref the widget's own reference would be lost.
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(logo.widget())));
    event->button.button = 1;
    gtk_widget_event(logo.widget(), event);
    gdk_event_free(event);
#endif
  };
  {
    ShownWindow shown(BookWith(Options({}), "[cTool]\r\nlogoURL=https://example.org/book\r\n"));
    click(shown.window.Image1);
  }
  {
    ShownWindow shown(BookWith(Options({}), "[cTool]\r\nlogoURL=/tmp/some book.htm\r\n"));
    click(shown.window.Image1);
  }
  {
    ShownWindow shown(BookWith(Options({}), ""));
    click(shown.window.Image1);
  }
  platform::SetShellLauncher(nullptr);
  // Three clicks, two addresses: a book without logoURL opens nothing. The plain path is turned
  // into a file URI, with its blank written as %20.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/book", "file:///tmp/some%20book.htm"}));
}

// The window's type as the window manager reads it; a window without one
// is a normal window.
std::string WindowType(GtkWindow* window) {
  // The property holds a list of types in order of preference, and only the first is looked at
  // here.
  std::vector<unsigned long> types = testing::XPropertyOf(window, "_NET_WM_WINDOW_TYPE", "ATOM");
  return types.empty() ? "_NET_WM_WINDOW_TYPE_NORMAL" : testing::AtomName(types[0]);
}

TEST(WindowFrame, BorderSizeAndButtonsReachTheWindowManagerHints) {
  using enum platform::MotifDecoration;
  struct Case {
    std::map<size_t, char> positions;
    bool resizable;
    bool decorated;
    std::string type;
    unsigned long decorations;
  } cases[] = {
      {{{29, '2'}}, true, true, "_NET_WM_WINDOW_TYPE_NORMAL",
       kDecorBorder | kDecorTitle | kDecorResizeHandle | kDecorMenu | kDecorMinimise | kDecorMaximise},
      {{{29, '1'}, {31, '0'}}, false, true, "_NET_WM_WINDOW_TYPE_NORMAL",
       kDecorBorder | kDecorTitle | kDecorMenu | kDecorMaximise},
      {{{29, '2'}, {33, '0'}}, true, true, "_NET_WM_WINDOW_TYPE_NORMAL",
       kDecorBorder | kDecorTitle | kDecorResizeHandle},
      {{{29, '0'}}, false, false, "_NET_WM_WINDOW_TYPE_NORMAL", 0},
      {{{29, '3'}}, false, true, "_NET_WM_WINDOW_TYPE_UTILITY", kDecorBorder | kDecorTitle | kDecorMenu},
      {{{29, '4'}}, true, true, "_NET_WM_WINDOW_TYPE_UTILITY",
       kDecorBorder | kDecorTitle | kDecorResizeHandle | kDecorMenu},
  };
  // Position 29 sets the border and 31 to 33 the title bar buttons. With border '1' the resize
  // handle goes; with 31 at '0' only the minimise button goes; with 33 at '0' menu, minimise and
  // maximise go together. The utility borders '3' and '4' have neither minimise nor maximise,
  // although 31 and 32 are still '1'.
  for (const Case& c : cases) {
    // Sizes may be written in hexadecimal: 0x1F4 is 256 + 240 + 4 = 500, the height checked at the
    // end of the loop.
    ShownWindow shown(BookWith(Options(c.positions), "[cEve]\r\nwidth=700\r\nheight=0x1F4\r\n"));
    TBB1& window = shown.window;
    EXPECT_EQ(gtk_window_get_resizable(window.window()) != FALSE, c.resizable);
    EXPECT_EQ(gtk_window_get_decorated(window.window()) != FALSE, c.decorated);
    // What the window manager is told: Motif's hints, their decorations
    // where the flags say they hold.
    std::vector<unsigned long> motif;
    // The length is tested first, as the property may be missing or short and the list is then too
    // small to index. The decorations field counts only when its flag is set.
    auto has_decorations = [&] {
      return motif.size() > platform::kMotifDecorations &&
             (motif[platform::kMotifFlags] & platform::kMotifHasDecorations) != 0;
    };
    // Fills motif afresh at each attempt, so once the wait is over has_decorations and the
    // comparison below work on the last reading.
    auto told = [&] {
      motif = testing::XPropertyOf(window.window(), "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
      return WindowType(window.window()) == c.type && has_decorations();
    };
    // A window without decorations may never satisfy the wait, so its running out is accepted for
    // that case; missing hints then count as 0 in the next line, the value expected there.
    ASSERT_TRUE(PumpUntil(told, 2) || !c.decorated) << WindowType(window.window());
    EXPECT_EQ(has_decorations() ? motif[platform::kMotifDecorations] : 0, c.decorations);
    ASSERT_TRUE(PumpUntil([&] { return Width(GTK_WIDGET(window.window())) == 700; }));
    EXPECT_EQ(Height(GTK_WIDGET(window.window())), 500);
  }
}

// --- Splash window ---------------------------------------------------------

TEST(SplashWindow, ShowsItsPictureCentredAboveAndClosesAfterItsTime) {
  auto book = archive::BookImage::FromBytes(
      testing::Book({{"XSEI.MRVC", "1"}, {"XSE0.MRVC", SolidBitmap(50, 30, 200, 0, 0)}}));
  std::vector<std::string> errors;
  // Taken before the splash is made, so the time measured can only be longer than the time the
  // splash was up.
  const auto start = std::chrono::steady_clock::now();
  auto splash = startup::TSplashScreen::ShowIfWanted(book, [&](const std::string& text) { errors.push_back(text); });
  ASSERT_TRUE(splash);
  splash->RepaintNow();
  EXPECT_TRUE(splash->get_visible());
  EXPECT_FALSE(gtk_window_get_decorated(splash->window()));
  EXPECT_TRUE(PumpUntil([&] { return WindowType(splash->window()) == "_NET_WM_WINDOW_TYPE_SPLASH"; }, 2));
  ASSERT_TRUE(PumpUntil([&] { return Width(GTK_WIDGET(splash->window())) == 50; }));
  EXPECT_EQ(Height(GTK_WIDGET(splash->window())), 30);
  testing::ScreenPlace place;
  // The tests count on a screen of 1280 by 1024: a picture of 50 by 30 belongs at 615, 497. The
  // lambda keeps the last place it read, and the check of y uses that one.
  EXPECT_TRUE(PumpUntil([&] { return (place = testing::PlaceOnScreen(splash->window())).x == (1280 - 50) / 2; }, 2));
  EXPECT_EQ(place.y, (1024 - 30) / 2);
  ASSERT_TRUE(PumpUntil([&] { return splash->closed(); }, 5));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_FALSE(splash->get_visible());
  EXPECT_TRUE(errors.empty());
}

TEST(SplashWindow, ItsPictureIsOnScreenBeforeAnyEventRunsAndStaysAboveTheMainWindow) {
  auto book = archive::BookImage::FromBytes(
      testing::Book({{"XSEI.MRVC", "2"}, {"XSE0.MRVC", SolidBitmap(60, 40, 0, 160, 0)}}));
  auto splash = startup::TSplashScreen::ShowIfWanted(book, [](const std::string&) {});
  ASSERT_TRUE(splash);
  splash->RepaintNow();
  // Building the main window runs no event: the screen shows whatever
  // RepaintNow left there.
  const int x = (1280 - 60) / 2, y = (1024 - 40) / 2;
  // All 2400 pixels must have the picture's colour; a splash that is painted in part, or covered
  // anywhere, fails.
  EXPECT_EQ(CountPixels(testing::ScreenPixels(x, y, 60, 40), 0, 160, 0), 60 * 40);

  // The main window opens over the splash's place, later; with no window
  // manager to keep the splash above, the splash raises itself again.
  TBB1 window(book, "", testing::ExtensionFolder());
  // Called before the main window is shown, so that the splash already knows which window to stay
  // above when that window appears.
  splash->StayAbove(window.window());
  window.show();
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.window())); }));
  testing::Settle(0.3);
  EXPECT_EQ(CountPixels(testing::ScreenPixels(x, y, 60, 40), 0, 160, 0), 60 * 40);
}

// Four outcomes: no XSEI entry gives no splash at all; a time that is no number is reported and
// leaves a hidden splash with neither timer nor picture; time 0 without a picture closes without
// having shown; and a broken picture is reported and closes as well.
TEST(SplashWindow, NoTimeNoSplashBadTimeReportedMissingPictureClosesAtOnce) {
  std::vector<std::string> errors;
  auto report = [&](const std::string& text) { errors.push_back(text); };
  EXPECT_FALSE(startup::TSplashScreen::ShowIfWanted(
      archive::BookImage::FromBytes(testing::Book({{"XSE0.MRVC", SolidBitmap(5, 5)}})), report));

  auto bad = startup::TSplashScreen::ShowIfWanted(
      archive::BookImage::FromBytes(testing::Book({{"XSEI.MRVC", "two"}, {"XSE0.MRVC", SolidBitmap(5, 5)}})), report);
  ASSERT_TRUE(bad);
  EXPECT_EQ(errors, std::vector<std::string>{"'two' is not a valid integer value"});
  EXPECT_FALSE(bad->timer_enabled());
  EXPECT_EQ(bad->picture_width(), 0);  // the picture is never loaded
  EXPECT_FALSE(bad->get_visible());

  auto no_picture = startup::TSplashScreen::ShowIfWanted(
      archive::BookImage::FromBytes(testing::Book({{"XSEI.MRVC", "0"}})), report);
  ASSERT_TRUE(no_picture);
  EXPECT_FALSE(no_picture->get_visible());
  EXPECT_TRUE(PumpUntil([&] { return no_picture->closed(); }, 1));

  // The message about the bad time is still in the list and would spoil the exact comparison
  // below.
  errors.clear();
  auto bad_picture = startup::TSplashScreen::ShowIfWanted(
      archive::BookImage::FromBytes(testing::Book({{"XSEI.MRVC", "0"}, {"XSE0.MRVC", "BMnonsense"}})), report);
  EXPECT_EQ(errors, std::vector<std::string>{"Bitmap image is not valid"});
  EXPECT_TRUE(PumpUntil([&] { return bad_picture->closed(); }, 1));
}

TEST(SplashWindow, AClickOrEscapeClosesItEarly) {
  // With a time of 600 the splash cannot run out during the test, so its closing within the two
  // seconds allowed must come from the key or the click.
  auto book = archive::BookImage::FromBytes(testing::Book({{"XSEI.MRVC", "600"}, {"XSE0.MRVC", SolidBitmap(40, 40)}}));
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_BUTTON_PRESS}) {
    auto splash = startup::TSplashScreen::ShowIfWanted(book, [](const std::string&) {});
    ASSERT_TRUE(splash);
    GtkWidget* window = GTK_WIDGET(splash->window());
    // The event needs the widget's GDK window, which does not exist until the widget is realised,
    // so nothing is sent before the splash is mapped.
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(window); }));
#if GTK_CHECK_VERSION(4, 0, 0)
    if (type == GDK_KEY_PRESS)
      testing::SendKey(GTK_WINDOW(window), GDK_KEY_Escape);
    else
      testing::ClickAt(window, 10, 10);
#else
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    if (type == GDK_KEY_PRESS) event->key.keyval = GDK_KEY_Escape;
    else event->button.button = 1;
    gtk_widget_event(window, event);
    gdk_event_free(event);
#endif
    EXPECT_TRUE(PumpUntil([&] { return splash->closed(); }, 2));
    EXPECT_FALSE(splash->get_visible());
  }
}

// --- About box -------------------------------------------------------------

TEST(AboutBox, ShowsTheBooksInformationModallyWithItsTexts) {
  struct Case {
    std::string settings;
    std::string caption, close, memo;
  } cases[] = {
      {"[cInfo]\r\ntitle=  A Book  \r\nauthor=Ann Author\r\n[search]\r\n5=Shut\r\n", "", "Shut", "\nA Book\n\nAnn Author\n"},
      {"[cInfo]\r\nenumber=No. 7\r\nweb=https://example.org/\r\nemail=a@example.org\r\nabout=Free text.\r\n"
       "[cTool]\r\nBL8=About this book\r\n",
       "About this book", "Close", "\nMORVEL eBook\n\nNo. 7\n\nhttps://example.org/\n\na@example.org\n\nFree text.\n"},
  };
  // The memo puts each given text between blank lines and skips the missing ones. The title loses
  // the blanks around it, and a built-in title stands in when there is none. The caption follows
  // BL8 and may be empty; the button's label comes from key 5 of [search], or else is "Close".
  for (const Case& c : cases) {
    ShownWindow shown(BookWith(Options({{8, '1'}}), c.settings));
    // Made ahead of the click so that the test already holds the box when it opens, and can still
    // ask after closing whether it is hidden.
    shown.window.CreateAboutWindow();
    about::TBB2& box = *shown.window.AboutWindow();
    // The starting values are the opposite of what the checks expect, so if the look never takes
    // place the test fails instead of passing on defaults.
    struct Seen {
      bool visible = false, modal = false, focused = false, label_sensitive = true;
      std::string title, close, memo;
      GtkWindow* parent = nullptr;
    } seen;
    bool looked = false;
    // The click that opens the box does not return while the box is open, so the box is examined
    // from a timer that fires in the meantime. What was seen is stored and checked afterwards.
    testing::Ticker look(200, [&] {
      // The ticker may fire again after the first look; by then the box may be closed, and a
      // second look would overwrite what was recorded.
      if (std::exchange(looked, true)) return;
      GtkWindow* shown_box = GTK_WINDOW(box.Widget());
      // The values are matched to the fields of Seen by position, so the two lists must keep the
      // same order.
      seen = {bool(gtk_widget_get_visible(box.Widget())), bool(gtk_window_get_modal(shown_box)),
              bool(testing::HoldsFocus(box.Button1)), bool(gtk_widget_get_sensitive(box.Label1)),
              gtk_window_get_title(shown_box), gtk_button_get_label(GTK_BUTTON(box.Button1)), box.MemoText(),
              gtk_window_get_transient_for(shown_box)};
      // Closes the box, which is what lets the click on the toolbar button return; without it the
      // test would hang there.
      PressButton(GTK_WIDGET(box.Button1));
    });
    PressButton(GTK_WIDGET(shown.window.SpeedButton8.widget()));  // returns when the box is closed
    EXPECT_TRUE(seen.visible);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.focused);
    EXPECT_FALSE(seen.label_sensitive);
    EXPECT_EQ(seen.parent, shown.window.window());
    EXPECT_EQ(seen.title, c.caption);
    EXPECT_EQ(seen.close, c.close);
    EXPECT_EQ(seen.memo, c.memo);
    EXPECT_FALSE(gtk_widget_get_visible(box.Widget()));
  }
}

}  // namespace
}  // namespace onebook::viewer
