// The reader's keys and mouse buttons with real events: the zoom keys and
// the wheel changing what the screen shows, the zoom kept for the book's
// next start; Alt+Left, Alt+Right and the mouse's back and forward buttons
// as Back and Next; Ctrl+F and Escape for the find dialog.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gtk_compat.h"
#include "platform/user_store.h"
#include "tests/viewer/reading_window.h"

namespace onebook::viewer {
namespace {

using testing::EnvironmentOverride;
using testing::Options;
using testing::PumpUntil;
using testing::ReadingBook;
using testing::ReadingWindow;
using testing::SendButton;
using testing::SendKey;
using testing::SendScroll;

// X11 gives buttons 4 to 7 to the wheel, so a mouse's side buttons start at 8.
constexpr guint kBackMouseButton = 8;
constexpr guint kForwardMouseButton = 9;

// A red square, drawn 100 pixels wide by the page.
std::string RedPicture() {
  auto picture = testing::Pixels::Adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 10, 10));
  // A new pixbuf's pixels are not initialised, so the fill must come before saving. The colour
  // reads as red, green, blue, alpha: red 255, green and blue 0.
  gdk_pixbuf_fill(picture.get(), 0xff0000ff);
  gchar* bytes = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(picture.get(), &bytes, &size, "png", nullptr, nullptr);
  // A PNG contains zero bytes, so the string is built from the explicit size and not from a
  // terminator.
  std::string png(bytes, size);
  g_free(bytes);
  return png;
}

// The style fixes the picture at 100 CSS pixels, so its width on the screen reads as the zoom in
// percent: 125 pixels is a zoom of 1.25. The title is also the section StoredZoom looks in.
archive::BookImage PictureBook(const std::string& options) {
  return ReadingBook(options, "",
                     {{"PIC.PNG", RedPicture()},
                      {"INDEX.HTM", "<body style='margin:0'><img src='pic.png' style='width:100px;height:100px'>"}},
                     "[cInfo]\r\ntitle=Zoomed\r\n");
}

// How wide the red picture stands on the screen, in pixels; 0 when unseen.
int PictureWidth(TBB1& window) {
  testing::Pixels snapshot = testing::Snapshot(window.WebBrowser1().web_view());
  if (!snapshot) return 0;
  GdkPixbuf* shown = snapshot.get();
  // Both start outside the picture, so the first red pixel replaces both, and right stays -1 when
  // there is none.
  int left = gdk_pixbuf_get_width(shown), right = -1;
  for (int y = 0; y < gdk_pixbuf_get_height(shown); ++y) {
    // Rows may be padded, so each one is found by the rowstride and not by width times channels.
    const guint8* row = gdk_pixbuf_get_pixels(shown) + static_cast<ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(shown);
    for (int x = 0; x < gdk_pixbuf_get_width(shown); ++x) {
      const guint8* pixel = row + static_cast<ptrdiff_t>(x) * gdk_pixbuf_get_n_channels(shown);
      // The limits allow for small colour shifts but leave out an edge pixel half blended with
      // white, about 255, 128, 128.
      if (pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  // Both columns belong to the picture, hence the 1: red from column 0 to 99 gives 99 - 0 + 1 =
  // 100.
  return right < 0 ? 0 : right - left + 1;
}

// The page is redrawn some time after the zoom changes, so the width is polled for up to 5
// seconds. It must match to the pixel.
bool ShowsPictureWidth(TBB1& window, int width) {
  return PumpUntil([&] { return PictureWidth(window) == width; }, 5);
}

void FocusPage(ReadingWindow& open) {
  gtk_widget_grab_focus(open.window.WebBrowser1().widget());
  PumpUntil([&] { return testing::HoldsFocus(open.window.WebBrowser1().widget()); });
}

GtkWindow* ShownFindDialog() { return testing::VisibleWindowTitled("Find"); }

// Empty when nothing is stored. The store is opened anew on each call, so the function can be
// polled while a window closes.
std::optional<std::string> StoredZoom(const std::string& section) {
  return platform::UserStore().Read(kUserStoreKey, section, "zoom");
}

TEST(ReadingKeys, ZoomKeysAndTheWheelResizeThePageAndTheZoomIsKeptForTheNextStart) {
  testing::TemporaryFolder config;
  // Keeps the stored zoom in a fresh folder, so the first window starts at 100. Declared after the
  // folder, the override is undone before the folder goes.
  EnvironmentOverride xdg("XDG_CONFIG_HOME", config.path());
  auto book = PictureBook(Options({}));
  {
    ReadingWindow open(book);
    ASSERT_TRUE(open.WaitForPage("index.htm"));
    ASSERT_TRUE(ShowsPictureWidth(open.window, 100));
    FocusPage(open);
    // Each step starts from the zoom the one before it left, so their order matters: 100, 110,
    // 125, 150, back to 125, reset to 100, down to 90, and still 90 after the plain plus.
    struct Step {
      guint keyval;
      guint modifiers;
      int width;
    } steps[] = {
        {GDK_KEY_plus, GDK_CONTROL_MASK | GDK_SHIFT_MASK, 110},  // "+" is shifted on many keyboards
        {GDK_KEY_equal, GDK_CONTROL_MASK, 125},
        {GDK_KEY_KP_Add, GDK_CONTROL_MASK, 150},
        {GDK_KEY_minus, GDK_CONTROL_MASK, 125},
        {GDK_KEY_0, GDK_CONTROL_MASK, 100},
        {GDK_KEY_minus, GDK_CONTROL_MASK, 90},
        {GDK_KEY_plus, 0, 90},  // without Ctrl: no zoom
    };
    for (const Step& step : steps) {
      SendKey(open.window.window(), step.keyval, step.modifiers);
      EXPECT_TRUE(ShowsPictureWidth(open.window, step.width)) << step.width << ", shown " << PictureWidth(open.window);
    }
    // Ctrl with the wheel: up zooms in, down out; the wheel alone scrolls.
    GtkWidget* view = open.window.WebBrowser1().widget();
    // From 90, three notches pass 100 and 110 and end at 125.
    for (int notch = 0; notch < 3; ++notch) SendScroll(view, GDK_SCROLL_UP, GDK_CONTROL_MASK);
    EXPECT_TRUE(ShowsPictureWidth(open.window, 125));
    SendScroll(view, GDK_SCROLL_DOWN, GDK_CONTROL_MASK);
    // Without Ctrl this notch must leave the zoom alone: the one before it went from 125 to 110,
    // and 110 is what has to stay.
    SendScroll(view, GDK_SCROLL_DOWN, 0);
    EXPECT_TRUE(ShowsPictureWidth(open.window, 110));
    // The ends hold.
    for (int step = 0; step < 20; ++step) SendKey(open.window.window(), GDK_KEY_equal, GDK_CONTROL_MASK);
    // Twenty presses are more than the levels between 1.1 and the top, so the surplus ones show
    // that the zoom stops at 3.0.
    EXPECT_DOUBLE_EQ(open.window.WebBrowser1().ZoomLevel(), 3.0);
    for (int step = 0; step < 20; ++step) SendKey(open.window.window(), GDK_KEY_minus, GDK_CONTROL_MASK);
    EXPECT_DOUBLE_EQ(open.window.WebBrowser1().ZoomLevel(), 0.5);
    // Counting back from 1.25, the sixth press gives 1.1, the fifth 1.0 and the fourth 0.9; the
    // first three climb there from 0.5.
    for (int step = 0; step < 7; ++step) SendKey(open.window.window(), GDK_KEY_equal, GDK_CONTROL_MASK);
    EXPECT_TRUE(ShowsPictureWidth(open.window, 125));
    // Closed as the reader closes it: the zoom is stored then.
    open.window.close();
    // The loop has to run for the close to be handled, and this must happen before the scope
    // destroys the window.
    PumpUntil([] { return StoredZoom("Zoomed").has_value(); });
  }
  EXPECT_EQ(StoredZoom("Zoomed"), "1.25");
  {
    // A second window on the same book has the same title, and so finds the zoom the first one
    // stored.
    ReadingWindow again(book);
    ASSERT_TRUE(again.WaitForPage("index.htm"));
    EXPECT_DOUBLE_EQ(again.window.WebBrowser1().ZoomLevel(), 1.25);
    EXPECT_TRUE(ShowsPictureWidth(again.window, 125));
  }
}

TEST(ReadingKeys, ABookThatKeepsCtrlKeysFromItsPagesKeepsItsZoomAndFindDialog) {
  testing::TemporaryFolder config;
  EnvironmentOverride xdg("XDG_CONFIG_HOME", config.path());
  // Position 11, counted from 1, is the one difference from the options of the zoom test above,
  // where the same keys do zoom.
  auto book = PictureBook(Options({{11, '1'}}));
  ReadingWindow open(book);
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  ASSERT_TRUE(ShowsPictureWidth(open.window, 100));
  FocusPage(open);
  SendKey(open.window.window(), GDK_KEY_equal, GDK_CONTROL_MASK);
  SendScroll(open.window.WebBrowser1().widget(), GDK_SCROLL_UP, GDK_CONTROL_MASK);
  SendKey(open.window.window(), GDK_KEY_f, GDK_CONTROL_MASK);
  // Nothing is expected to change, so there is no condition to poll: one on the old state would
  // hold at once, before the events were handled.
  testing::Settle();
  EXPECT_EQ(PictureWidth(open.window), 100);
  EXPECT_EQ(StoredZoom("Zoomed"), std::nullopt);
  EXPECT_EQ(ShownFindDialog(), nullptr);
}

TEST(ReadingKeys, CtrlFOpensTheFindDialogAndEscapeClosesIt) {
  auto book = ReadingBook(Options({}), "", {{"INDEX.HTM", "a page to search"}});
  ReadingWindow open(book);
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  FocusPage(open);
  SendKey(open.window.window(), GDK_KEY_f, GDK_CONTROL_MASK);
  ASSERT_TRUE(PumpUntil([] { return ShownFindDialog() != nullptr; }));
  // Escape in the book's window, then in the dialog itself.
  SendKey(open.window.window(), GDK_KEY_Escape);
  EXPECT_TRUE(PumpUntil([] { return ShownFindDialog() == nullptr; }));
  SendKey(open.window.window(), GDK_KEY_f, GDK_CONTROL_MASK);
  ASSERT_TRUE(PumpUntil([] { return ShownFindDialog() != nullptr; }));
  // Looked up again, since the dialog opened the second time need not be the same window as the
  // first.
  GtkWindow* find = ShownFindDialog();
  // A widget has no window of its own to receive events until it is realized.
  PumpUntil([&] { return gtk_widget_get_realized(GTK_WIDGET(find)); });
  SendKey(find, GDK_KEY_Escape);
  EXPECT_TRUE(PumpUntil([] { return ShownFindDialog() == nullptr; }));
}

// The indent puts Two under One, yet contents order still runs One, Two, Three.
const char* const kContents =
    "One = one.htm\n"
    "  Two = two.htm\n"
    "Three = three.htm\n";

std::vector<std::pair<std::string, std::string>> Pages() {
  return {{"ONE.HTM", "1"}, {"TWO.HTM", "2"}, {"THREE.HTM", "3"}, {"INDEX.HTM", "home"}};
}

// Alt+Left and Alt+Right, the back and forward mouse buttons over the page.
struct Stepper {
  ReadingWindow& open;
  // With `key` true the arrow goes to the window; otherwise the button goes to the page's widget,
  // where a reader's pointer would be.
  void Back(bool key) {
    if (key) SendKey(open.window.window(), GDK_KEY_Left, platform::kAltModifier);
    else SendButton(open.window.WebBrowser1().widget(), kBackMouseButton);
  }
  void Next(bool key) {
    if (key) SendKey(open.window.window(), GDK_KEY_Right, platform::kAltModifier);
    else SendButton(open.window.WebBrowser1().widget(), kForwardMouseButton);
  }
};

TEST(ReadingKeys, AltArrowsAndMouseButtonsGoBackAndForwardThroughTheHistory) {
  // Positions 1 and 2 show the Back and Next buttons; position 20 chooses what they follow, '0'
  // the history and '1' the contents.
  auto book = ReadingBook(Options({{1, '1'}, {2, '1'}, {20, '0'}}), kContents, Pages());
  ReadingWindow open(book);
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  FocusPage(open);
  // Each page must complete before the next is asked for, so that the history holds index, ONE,
  // TWO in that order.
  for (const char* page : {"ONE.HTM", "TWO.HTM"}) {
    open.window.WebBrowser1().Navigate(std::string("http://ebook/") + page);
    ASSERT_TRUE(open.WaitForPage(page));
  }
  Stepper step{open};
  // Key and mouse take turns, so each is tried in both directions. Neighbouring pages differ in
  // name, so a wait cannot be met by the page just left.
  step.Back(true);
  ASSERT_TRUE(open.WaitForPage("ONE.HTM"));
  step.Back(false);
  ASSERT_TRUE(open.WaitForPage("index.htm"));
  step.Next(true);
  ASSERT_TRUE(open.WaitForPage("ONE.HTM"));
  step.Next(false);
  ASSERT_TRUE(open.WaitForPage("TWO.HTM"));
  // As with the button: at the newest page Next does nothing.
  step.Next(true);
  testing::Settle();
  EXPECT_EQ(open.Shown(), "http://ebook/TWO.HTM");
}

TEST(ReadingKeys, AltArrowsAndMouseButtonsStepThroughTheContents) {
  auto book = ReadingBook(Options({{1, '1'}, {2, '1'}, {20, '1'}}), kContents, Pages(), "[PFiles]\r\nUseTOC=1\r\n");
  ReadingWindow open(book);
  // With these settings the book opens at the first page of its contents, not at its home page
  // index.htm.
  ASSERT_TRUE(open.WaitForPage("one.htm"));
  FocusPage(open);
  Stepper step{open};
  step.Next(true);
  ASSERT_TRUE(open.WaitForPage("two.htm"));
  step.Next(false);
  ASSERT_TRUE(open.WaitForPage("three.htm"));
  step.Back(true);
  ASSERT_TRUE(open.WaitForPage("two.htm"));
  step.Back(false);
  ASSERT_TRUE(open.WaitForPage("one.htm"));
  // Wrapping around, as the buttons do.
  step.Back(true);
  ASSERT_TRUE(open.WaitForPage("three.htm"));
}

TEST(ReadingKeys, WithoutTheirButtonsTheKeysAndMouseButtonsDoNothing) {
  // Back hidden, Next shown, in contents order.
  auto book = ReadingBook(Options({{2, '1'}, {20, '1'}}), kContents, Pages(), "[PFiles]\r\nUseTOC=1\r\n");
  ReadingWindow open(book);
  ASSERT_TRUE(open.WaitForPage("one.htm"));
  FocusPage(open);
  Stepper step{open};
  // Had either Back worked, it would have wrapped from the first page to three.htm, and the
  // address below would differ.
  step.Back(true);
  step.Back(false);
  testing::Settle();
  EXPECT_EQ(open.Shown(), "http://ebook/one.htm");
  // Next still turns the page, which shows that input reaches the window and that Back's silence
  // comes from its hidden button.
  step.Next(true);
  ASSERT_TRUE(open.WaitForPage("two.htm"));
}

}  // namespace
}  // namespace onebook::viewer
