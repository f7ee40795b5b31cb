// The window's look as a book's settings describe it, without a display:
// colour texts, bitmap headers, toolbar placement, window frame, splash time.
#include <gtest/gtest.h>

#include <set>

#include "settings/bitmap_check.h"
#include "settings/colour_conversion.h"
#include "settings/splash_timing.h"
#include "settings/window_layout.h"
#include "tests/bitmap_fixture.h"

namespace onebook::settings {
namespace {

// --- Colour texts -----------------------------------------------------------

TEST(ColourConversion, NamesInAnyCaseAndNumbersGiveTheirValues) {
  // The same colour is written in several ways: 12632256 is 0xC0C0C0, and both $ and 0x introduce
  // hexadecimal digits. System colours have the top bit set, so they are negative as a signed
  // ColourValue and need the cast.
  struct Case {
    const char* text;
    ColourValue value;
  } cases[] = {
      {"clSilver", 0xC0C0C0},        {"CLSILVER", 0xC0C0C0},   {"clsilver", 0xC0C0C0},
      {"12632256", 0xC0C0C0},        {"255", 0xFF},            {"$FF", 0xFF},
      {"$000000FF", 0xFF},           {"0xff", 0xFF},           {"-1", -1},
      {"clBtnFace", static_cast<ColourValue>(0xFF00000Fu)},   {"clMenuBar", static_cast<ColourValue>(0xFF00001Eu)},
      {"clNone", 0x1FFFFFFF},        {"clDefault", 0x20000000}, {"clCream", 0xF0FBFF},
      {"$00603000", 0x603000},
  };
  for (const Case& c : cases) EXPECT_EQ(StringToColor(c.text), c.value) << c.text;
}

TEST(ColourConversion, TheFiftyTwoNamesAreDistinctAndAllStartWithCl) {
  std::set<std::string> seen;
  // Only the names have to be distinct, and the set compares their exact spelling. Looking each
  // name up again ties the table to ColourFromText.
  for (const ColourName& colour : ColourNames()) {
    EXPECT_TRUE(colour.name.starts_with("cl")) << colour.name;
    EXPECT_TRUE(seen.insert(std::string(colour.name)).second) << colour.name;
    EXPECT_EQ(ColourFromText(colour.name), colour.value);
  }
  EXPECT_EQ(seen.size(), 52u);
}

TEST(ColourConversion, AnythingElseIsNotAValidIntegerValue) {
  // The less obvious refusals are a leading space, a prefix without digits ("$", "0x"), nine
  // hexadecimal digits, which pass 32 bits, and 2147483648, one more than a signed 32-bit value
  // holds.
  for (const char* text : {"", "red", "#FF0000", "clSilverX", " clRed", "12 34", "$", "$FFFFFFFFF", "2147483648", "0x"}) {
    EXPECT_EQ(ColourFromText(text), std::nullopt) << text;
    try {
      // ColourFromText reports a bad text with an empty optional, StringToColor with an exception
      // that quotes the text. The failure on the next line is reached only if nothing was thrown.
      StringToColor(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const ConversionError& error) {
      EXPECT_EQ(error.what(), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

TEST(ColourConversion, ValuesHoldRedInTheLowByteAndSystemColoursComeFromTheLookup) {
  auto theme = [](int index) { return Rgb{static_cast<uint8_t>(index), 1, 2}; };
  EXPECT_EQ(ColourToRgb(StringToColor("clRed"), theme), (Rgb{255, 0, 0}));
  // Reading 0x603000 from its low byte upwards gives red 0x00, green 0x30 and blue 0x60, the
  // reverse of the order in web colours.
  EXPECT_EQ(ColourToRgb(StringToColor("$00603000"), theme), (Rgb{0x00, 0x30, 0x60}));
  EXPECT_EQ(ColourToRgb(StringToColor("clBtnFace"), theme), (Rgb{15, 1, 2}));
  // Without a lookup function a system colour falls back to a built-in value.
  EXPECT_EQ(ColourToRgb(StringToColor("clInfoBk"), nullptr), (Rgb{0xFF, 0xFF, 0xE1}));
  // An index past the known system colours is black, as the system gives it.
  EXPECT_EQ(ColourToRgb(static_cast<ColourValue>(0xFF0000FFu), theme), (Rgb{0, 0, 0}));
  // These two values stand for no particular colour, so there is no RGB to return and the caller
  // has to handle the empty result.
  EXPECT_EQ(ColourToRgb(kColourNone, theme), std::nullopt);
  EXPECT_EQ(ColourToRgb(kColourDefault, theme), std::nullopt);
  EXPECT_EQ(ThemeColourName(15), "theme_bg_color");
  EXPECT_EQ(ThemeColourName(31), "");
}

// --- Bitmap headers ---------------------------------------------------------

std::string WithField(std::string bytes, size_t offset, uint32_t value, size_t width) {
  // The bytes were passed by value, so the caller's bitmap stays as it was and calls can be nested
  // to change several fields.
  testing::PutLittleEndian(bytes, offset, value, width);
  return bytes;
}

TEST(BitmapCheck, GoodFilesGiveTheirSizeAndNothingIsAnEmptyBitmap) {
  // Empty input is accepted as a bitmap of no size and does not throw, unlike the two-byte "BM" in
  // the next test.
  EXPECT_EQ(CheckWindowsBitmap(""), (BitmapSize{0, 0}));
  EXPECT_EQ(CheckWindowsBitmap(testing::SolidBitmap(16, 16)), (BitmapSize{16, 16}));
  // A negative height marks rows stored from the top down. The size reported is its absolute
  // value, 5.
  EXPECT_EQ(CheckWindowsBitmap(testing::SolidBitmap(3, -5)), (BitmapSize{3, 5}));
  // A 12-byte header: 16-bit sizes, 3-byte palette entries (none at 24 bits).
  std::string core = testing::SolidBitmap(2, 2);
  // Keeps the 14-byte file header, puts a 12-byte header in place of the 40-byte one that ends at
  // 54, and keeps the pixels.
  core = core.substr(0, 14) + WithField(std::string(12, '\0'), 0, 12, 4) + core.substr(54);
  // The pixels now begin at 14 + 12 = 26, and the file header has to say so. The fields that
  // follow are width, height, planes and bits per pixel, two bytes each.
  testing::PutLittleEndian(core, 10, 26, 4);
  testing::PutLittleEndian(core, 18, 2, 2);
  testing::PutLittleEndian(core, 20, 2, 2);
  testing::PutLittleEndian(core, 22, 1, 2);
  testing::PutLittleEndian(core, 24, 24, 2);
  EXPECT_EQ(CheckWindowsBitmap(core), (BitmapSize{2, 2}));
}

TEST(BitmapCheck, AnythingElseIsNotAValidBitmap) {
  const std::string good = testing::SolidBitmap(4, 4);
  const std::string png("\x89PNG\r\n\x1a\n", 8);
  // Run-length encoding needs 8 bits per pixel, so both fields are changed together. The negative
  // height is then the fault meant to be refused.
  std::string rle_top_down = WithField(WithField(good, 30, 1, 4), 28, 8, 2);
  testing::PutLittleEndian(rle_top_down, 22, static_cast<uint32_t>(-4), 4);
  const std::string cases[] = {
      png,
      "BM",
      good.substr(0, 30),                        // header cut short
      good.substr(0, good.size() - 1),           // last row cut short
      WithField(good, 14, 64, 4),                // unknown header size
      WithField(good, 26, 2, 2),                 // two planes
      WithField(good, 28, 12, 2),                // 12 bits per pixel
      WithField(good, 30, 4, 4),                 // JPEG inside
      WithField(good, 30, 1, 4),                 // RLE8 at 24 bits
      WithField(good, 18, 0, 4),                 // no width
      WithField(good, 22, 0, 4),                 // no height
      WithField(good, 18, static_cast<uint32_t>(-4), 4),
      WithField(good, 10, 0x7FFFFFFF, 4),        // pixels past the end
      rle_top_down,                              // run-length encoded top-down
      WithField(WithField(WithField(good, 30, 1, 4), 28, 8, 2), 18, 100000, 4),  // huge RLE claim
      WithField(WithField(good, 28, 8, 2), 46, 300, 4),  // more palette entries than 8 bits index
  };
  for (const std::string& bytes : cases) {
    // The bytes are not readable in a message, so a failure prints their length to help tell the
    // cases apart.
    EXPECT_THROW(CheckWindowsBitmap(bytes), InvalidBitmapError) << bytes.size();
  }
  try {
    // The loop above has already shown that this input throws; here only the wording is checked.
    CheckWindowsBitmap(png);
  } catch (const InvalidBitmapError& error) {
    EXPECT_STREQ(error.what(), "Bitmap image is not valid");
  }
}

TEST(PictureBudget, APicturePassingWhatIsLeftOfTheBooksPixelsTakesNothing) {
  // The two pictures take 16,777,216 and 16,773,120 pixels and leave 4,096. A 65 by 64 picture
  // needs 4,160 and is refused without changing the rest, so 64 by 64, exactly 4,096, still fits.
  PicturePixelBudget budget;
  budget.Take({4096, 4096});
  budget.Take({4096, 4095});
  EXPECT_EQ(budget.left(), 4096);
  EXPECT_THROW(budget.Take({65, 64}), PicturesTooLargeError);
  EXPECT_EQ(budget.left(), 4096);
  budget.Take({64, 64});
  EXPECT_EQ(budget.left(), 0);
  // One picture alone may not pass its own limit, whatever is left.
  EXPECT_EQ(CheckWindowsBitmap(testing::RunLengthBitmap(4096, 4096)), (BitmapSize{4096, 4096}));
  // One column more than the largest accepted picture. The error comes from the bitmap check and
  // not from the budget, which is not involved here.
  EXPECT_THROW(CheckWindowsBitmap(testing::RunLengthBitmap(4097, 4096)), InvalidBitmapError);
}

// --- Toolbar placement ------------------------------------------------------

std::vector<ToolbarPlace> Placement(std::string_view options, int32_t button_width) {
  // The text goes through the real option decoder, so these cases also cover how it reads the
  // button positions.
  return ToolbarPlacement(DecodeOptionString(options).shows_button, button_width);
}

// Each place pairs a button's row with its left edge. The toolbar order differs from the row
// order: Stop, row 4, stands third and Content, row 9, sixth.
TEST(ToolbarPlacement, ShownButtonsStandOnePixelApartInTheirOwnOrder) {
  using Places = std::vector<ToolbarPlace>;
  // Rows: 0 Back, 1 Next, 2 Reload, 3 Home, 4 Stop, 5 Search, 6 Print, 7 About, 8 Exit, 9 Content.
  EXPECT_EQ(Placement("1111111111", 48),
            (Places{{0, 0}, {1, 49}, {4, 98}, {2, 147}, {3, 196}, {9, 245}, {5, 294}, {6, 343}, {7, 392}, {8, 441}}));
  // Hidden buttons take no room, so a lone Exit button starts at 0.
  EXPECT_EQ(Placement("0000000010", 48), (Places{{8, 0}}));
  // The second button starts at 60 + 1 = 61, directly after the first one shown.
  EXPECT_EQ(Placement("1000100000", 60), (Places{{0, 0}, {4, 61}}));
  EXPECT_EQ(Placement("0000000000", 48), Places{});
  EXPECT_EQ(Placement("2x1", 48), (Places{{2, 0}}));  // only "1" shows a button
  EXPECT_EQ(Placement("", 48), Places{});
  // The second edge is 2147483647 + 1, which no longer fits in 32 signed bits, so it has to be
  // computed in a wider type than the button width.
  EXPECT_EQ(Placement("11", 2147483647), (Places{{0, 0}, {1, 2147483648}}));
}

// --- Window frame -----------------------------------------------------------

WindowFramePlan PlanWindowFrame(std::string_view options) { return DecodeOptionString(options).frame; }

// An option string with positions 29 to 33 as given.
std::string Frame(std::string_view positions_29_to_33) {
  // Positions count from one, so 28 filler characters put the first given one at 29. A shorter
  // argument leaves the later positions absent, which is not the same as "0".
  return std::string(28, '0') + std::string(positions_29_to_33);
}

TEST(WindowFrame, PositionsTwentyNineToThirtyThree) {
  using B = WindowBorder;
  using S = WindowStart;
  // The rows for borders 3, 4 and 9 keep all three switches on despite their zeros; borders 1 and
  // 2 do read the positions after them. With those two, an absent or unknown start gives the
  // default placement, while "0" gives centred.
  struct Case {
    std::string options;
    WindowFramePlan plan;
  } cases[] = {
      {"", {B::kSizeable, S::kCentred, true, true, true}},
      {Frame("0"), {B::kNone, S::kCentred, true, true, true}},
      {Frame("30000"), {B::kToolWindow, S::kCentred, true, true, true}},
      {Frame("40000"), {B::kSizeableToolWindow, S::kCentred, true, true, true}},
      {Frame("90000"), {B::kSizeable, S::kCentred, true, true, true}},
      {Frame("10111"), {B::kSingle, S::kCentred, true, true, true}},
      {Frame("21000"), {B::kSizeable, S::kMinimised, false, false, false}},
      {Frame("22001"), {B::kSizeable, S::kMaximised, false, false, true}},
      {Frame("2"), {B::kSizeable, S::kDefaultPlacement, true, true, true}},
      {Frame("1x"), {B::kSingle, S::kDefaultPlacement, true, true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlanWindowFrame(c.options), c.plan) << c.options;

  // The sample book: sizeable, started maximised, no minimise and no
  // maximise button, system menu present.
  WindowFramePlan sample = PlanWindowFrame("0000000000101002000000http00220010");
  EXPECT_EQ(sample, (WindowFramePlan{B::kSizeable, S::kMaximised, false, false, true}));
  EXPECT_TRUE(sample.shows_menu());
  EXPECT_FALSE(sample.shows_maximise());
  // Without the system menu no caption button shows; a tool window has none.
  EXPECT_FALSE(PlanWindowFrame(Frame("10110")).shows_minimise());
  // The plan's own switch is on for a tool window, as the table shows. The shows_ methods also
  // weigh the border and the system menu, so they tell what is really visible.
  EXPECT_FALSE(PlanWindowFrame(Frame("3")).shows_minimise());
  EXPECT_FALSE(PlanWindowFrame(Frame("0")).has_title_bar());
}

// --- Splash time ------------------------------------------------------------

TEST(SplashTiming, WholeSecondsBecomeMillisecondsWithAtLeastOne) {
  EXPECT_EQ(SplashMilliseconds("3"), 3000);
  EXPECT_EQ(SplashMilliseconds("+2"), 2000);
  // Zero and negative times are raised to one millisecond and are not treated as errors.
  EXPECT_EQ(SplashMilliseconds("0"), 1);
  EXPECT_EQ(SplashMilliseconds("-5"), 1);
  EXPECT_EQ(SplashMilliseconds("2\r\n"), 2000);
  // This many seconds times 1000 would overflow 32 bits, so the result stops at the maximum.
  EXPECT_EQ(SplashMilliseconds("2147483647"), kMaxSplashMilliseconds);
  // Stricter than the colour texts: $10 and 0x10 are refused because only decimal digits count
  // here. The last text is too large for a 32-bit integer.
  for (const char* text : {"", "abc", "3s", "$10", "0x10", "1.5", "99999999999"})
    EXPECT_THROW(SplashMilliseconds(text), ConversionError) << text;
  try {
    SplashMilliseconds("soon");
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), "'soon' is not a valid integer value");
  }
}

}  // namespace
}  // namespace onebook::settings
