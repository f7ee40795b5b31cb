/*
 * Checks the way from the raw text of a book's settings to the values the viewer runs on. Text is
 * first split into sections and keys, then read as text, whole number or yes/no with a default to
 * fall back on; the string under DATA is decoded by character position, and ReadBookSettings joins
 * all of this into one structure that SettingRows lists again. The tests follow that order, from
 * line splitting up to the full listing. They share no state: inputs are built in place, mostly
 * through CrLf, and the few tests that need a book make one in memory.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "archive/zlib_codec.h"
#include "settings/book_settings.h"
#include "tests/support/test_support.h"

namespace onebook::settings {
namespace {

// Settings text with CR LF line ends, as the book builder writes it.
std::string CrLf(const std::vector<std::string>& lines) {
  // The last line gets its CR LF too, so a text built here never ends in an unfinished line. Tests
  // that need other line ends, or none at the end, write their text out by hand.
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Find returns an optional, and this turns an absent key into "<missing>" while a key with nothing
// after its "=" gives "". The two must stay apart, because only an absent key may fall back to a
// default.
std::string Value(const SettingsText& text, std::string_view section, std::string_view key) {
  auto value = text.Find(section, key);
  return value ? std::string(*value) : "<missing>";
}

// --- Settings text -------------------------------------------------------

TEST(SettingsText, NamesCompareWithoutCaseAndBlanksAreTrimmed) {
  // Blanks are trimmed in four places here: inside the brackets of "[ cEve ]", before the key, on
  // both sides of "=", and at the line's end. Tabs count as blanks, while the single space inside
  // "Hello there" is kept.
  auto text = SettingsText::Parse(CrLf({"[CSETTINGS]", "data=0101", "[ cEve ]",
                                        "  width   =   800  ", "\tstart=\tHello there\t"}));
  EXPECT_EQ(Value(text, "cSettings", "DATA"), "0101");
  EXPECT_EQ(Value(text, "cEve", "WIDTH"), "800");
  EXPECT_EQ(Value(text, "cEve", "start"), "Hello there");
}

TEST(SettingsText, IgnoresLinesBeforeFirstSectionCommentsAndLinesWithoutEquals) {
  // "home=early.htm" has no section to belong to and is dropped. "[not a section" lacks its
  // closing bracket, so it neither opens a section nor closes the current one: DATA and the last
  // home after it still land in cSettings.
  auto text = SettingsText::Parse(CrLf({"home=early.htm", "[cSettings]", "; home=comment.htm",
                                        "home", "[not a section", "DATA=1=2", "home=late.htm"}));
  EXPECT_EQ(Value(text, "cSettings", "home"), "late.htm");
  // Only the first "=" separates key from value.
  EXPECT_EQ(Value(text, "cSettings", "DATA"), "1=2");
  // The comment line contains an "=", so a parser that split before looking for ";" would have
  // stored it under the key "; home".
  EXPECT_EQ(Value(text, "cSettings", "; home"), "<missing>");
}

TEST(SettingsText, FirstSectionAndFirstKeyWin) {
  // "data" repeats "DATA" and "[CSETTINGS]" repeats "[cSettings]" once case is ignored, so both
  // later forms lose. The cEve section between them shows that the repeat is recognised even when
  // it does not follow directly.
  auto text = SettingsText::Parse(CrLf({"[cSettings]", "DATA=first", "data=second",
                                        "[cEve]", "width=800", "[CSETTINGS]", "DATA=third",
                                        "home=only-in-repeat.htm"}));
  EXPECT_EQ(Value(text, "cSettings", "DATA"), "first");
  // A repeated section is not consulted at all, not even for new keys.
  EXPECT_EQ(Value(text, "cSettings", "home"), "<missing>");
  EXPECT_EQ(Value(text, "cEve", "width"), "800");
}

TEST(SettingsText, EmptyValueIsNotMissing) {
  // "author =  " has only blanks after the "=", which trimming reduces to the same empty value as
  // "title=". Both must come back as "", while the absent key "web" and the absent section "cNone"
  // give the default.
  auto text = SettingsText::Parse(CrLf({"[cInfo]", "title=", "author =  "}));
  EXPECT_EQ(text.ReadText("cInfo", "title", "default"), "");
  EXPECT_EQ(text.ReadText("cInfo", "author", "default"), "");
  EXPECT_EQ(text.ReadText("cInfo", "web", "default"), "default");
  EXPECT_EQ(text.ReadText("cNone", "title", "default"), "default");
  // An empty whole number is no number.
  EXPECT_EQ(text.ReadWholeNumber("cInfo", "title", 7), 7);
}

TEST(SettingsText, LoneLfAndLoneCrEndLinesLikeCrLf) {
  // The last text mixes the forms: a lone CR before a CR LF, and a lone LF before another.
  // Whichever way those are split, they add only empty lines, which must not disturb the section
  // or its keys.
  for (std::string_view text : {"[a]\r\nk=1\r\nj=2", "[a]\nk=1\nj=2", "[a]\rk=1\rj=2",
                                "[a]\r\r\nk=1\n\r\nj=2\r\n"}) {
    auto parsed = SettingsText::Parse(text);
    EXPECT_EQ(Value(parsed, "a", "k"), "1") << text;
    EXPECT_EQ(Value(parsed, "a", "j"), "2") << text;
  }
}

TEST(SettingsText, LongLineKeepsOnlyItsFirst4096Bytes) {
  // The rest of an over-long line is dropped, not read as a line of its own.
  std::string long_line = "k=" + std::string(5000, 'x') + "j=2";
  auto text = SettingsText::Parse(CrLf({"[a]", long_line, "after=3"}));
  // The cap covers the whole line, key included: of 4096 bytes "k=" takes 2, leaving 4094 of the
  // 5000 x's. The "j=2" at the far end is cut off with the rest, and reading resumes properly at
  // "after=3".
  EXPECT_EQ(Value(text, "a", "k"), std::string(SettingsText::kMaxLineLength - 2, 'x'));
  EXPECT_EQ(Value(text, "a", "j"), "<missing>");
  EXPECT_EQ(Value(text, "a", "after"), "3");
  // The cap counts the line's leading blanks, which are trimmed afterwards.
  auto padded = SettingsText::Parse(CrLf({"[a]", std::string(4094, ' ') + "k=12345"}));
  // 4094 blanks and "k=" fill the 4096 bytes exactly, so "12345" is cut off and the key is left
  // with an empty value. Trimming before the cut would have given "12345".
  EXPECT_EQ(Value(padded, "a", "k"), "");
}

TEST(SettingsText, RefusesMoreSectionsOrKeysThanAnyBookHolds) {
  // Makes `count` lines from their index. The names must differ from line to line when a limit is
  // to be reached, since repeated sections and keys are not counted.
  auto lines = [](size_t count, const std::function<std::string(size_t)>& line) {
    std::vector<std::string> all;
    for (size_t i = 0; i < count; ++i) all.push_back(line(i));
    return CrLf(all);
  };
  // One more than the limit in each case: indexes 0 to kMaxSections make kMaxSections + 1
  // different names. The keys all go into a single section, so that only the key limit can be the
  // one exceeded.
  std::string sections = lines(SettingsText::kMaxSections + 1, [](size_t i) { return "[s" + std::to_string(i) + "]"; });
  std::string keys = "[a]\r\n" + lines(SettingsText::kMaxKeys + 1, [](size_t i) { return "k" + std::to_string(i) + "=v"; });
  EXPECT_THROW(SettingsText::Parse(sections), SettingsTooLargeError);
  // The error must also come out of ReadBookSettings. Oversized settings are refused as a whole,
  // not replaced by the defaults that an empty entry gets.
  EXPECT_THROW(ReadBookSettings(keys), SettingsTooLargeError);
  try {
    SettingsText::Parse(keys);
  } catch (const SettingsTooLargeError& error) {
    EXPECT_STREQ(error.what(), "The settings hold more than 10000 keys.");
  }
  // Repeats are never kept, so they count for nothing; up to the limits all is read.
  std::string repeats = lines(SettingsText::kMaxKeys * 2, [](size_t i) { return i % 2 ? "[a]" : "k=v"; });
  EXPECT_EQ(Value(SettingsText::Parse("[a]\r\n" + repeats), "a", "k"), "v");
  // Exactly kMaxSections sections, s0 to s999, must be accepted. The key added after them belongs
  // to the last one, which shows that this section was really opened.
  std::string full = lines(SettingsText::kMaxSections, [](size_t i) { return "[s" + std::to_string(i) + "]"; });
  EXPECT_EQ(Value(SettingsText::Parse(full + "k=v\r\n"), "s999", "k"), "v");
}

TEST(SettingsText, WholeTextIsTrimmedBeforeSplitting) {
  // The length 17 is given because the text ends in two NUL bytes, and a string built without it
  // would stop at the first. If the literal changes, the count must change with it.
  auto text = SettingsText::Parse(std::string("\x01\t \r\n[a]\r\nk=v\r\n\0\0", 17));
  EXPECT_EQ(Value(text, "a", "k"), "v");
}

// --- Whole numbers -------------------------------------------------------

TEST(ParseWholeNumber, Conversions) {
  struct Case {
    std::string_view text;
    std::optional<int32_t> expected;
  };
  // Decimal numbers may carry one sign and must fit 32 signed bits, so 2147483648 fails where
  // -2147483648 passes. Hexadecimal, after "0x" or "$", takes no sign and is read as a 32-bit
  // pattern: $FFFFFFFF is -1 and 0x80000000 is INT32_MIN. Leading zeros do not count towards the
  // size, so $000000001 is 1 but $100000000 is too large. Blanks are refused here, since trimming
  // is the settings text's work.
  const Case cases[] = {
      {"0", 0},
      {"800", 800},
      {"00012", 12},
      {"+5", 5},
      {"-5", -5},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"0000000000000000000042", 42},
      {"0x300", 768},
      {"0X1f", 31},
      {"0x1", 1},
      {"$FF", 255},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1},
      {"0x80000000", INT32_MIN},
      {"$000000001", 1},
      {"$100000000", std::nullopt},
      {"0x", std::nullopt},
      {"0X", std::nullopt},
      {"$", std::nullopt},
      {"0xG", std::nullopt},
      {"-0x10", std::nullopt},
      {"-$10", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {" 12", std::nullopt},
      {"1.5", std::nullopt},
      {"++1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseWholeNumber(c.text), c.expected) << c.text;
}

TEST(SettingsText, YesNoIsAnyNonzeroNumber) {
  // Yes/no values go through the same number reading, so "$10" is 16 and therefore yes. The word
  // "yes" is no number and takes the default, which is why it is asked for twice with opposite
  // defaults.
  auto text = SettingsText::Parse(
      CrLf({"[f]", "zero=0", "one=1", "two=2", "minus=-1", "hex=$10", "word=yes", "empty="}));
  EXPECT_FALSE(text.ReadYesNo("f", "zero", true));
  EXPECT_TRUE(text.ReadYesNo("f", "one", false));
  EXPECT_TRUE(text.ReadYesNo("f", "two", false));
  EXPECT_TRUE(text.ReadYesNo("f", "minus", false));
  EXPECT_TRUE(text.ReadYesNo("f", "hex", false));
  // Not a number: the default, whichever it is.
  EXPECT_FALSE(text.ReadYesNo("f", "word", false));
  EXPECT_TRUE(text.ReadYesNo("f", "word", true));
  EXPECT_FALSE(text.ReadYesNo("f", "empty", false));
  EXPECT_TRUE(text.ReadYesNo("f", "missing", true));
}

// --- Option string -------------------------------------------------------

TEST(OptionString, DecodesEachPositionIntoItsField) {
  using L = LogoChoice;
  using M = ServingMode;
  using N = BackNextMode;
  // A string holding `c` at `position` (counted from 1) and "x" before it.
  auto at = [](std::size_t position, char c) { return std::string(position - 1, 'x') + c; };
  auto decoded = [](std::string_view options) { return DecodeOptionString(options); };
  BookOptions none;  // every field as an absent position leaves it
  EXPECT_EQ(decoded(""), none);
  // `given` tells an empty option string from one that merely switches nothing on: "x" sets it
  // although no position holds a meaningful character.
  EXPECT_FALSE(decoded("").given);
  EXPECT_TRUE(decoded("x").given);

  // Button n, counted from 0, is read from position n + 1, so button 2 is tested with "xx1".
  // Comparing all the buttons each time catches a position that switches a neighbour as well.
  for (std::size_t button = 0; button < kOptionButtonCount; ++button) {
    BookOptions one = decoded(at(button + 1, '1'));
    for (std::size_t other = 0; other < kOptionButtonCount; ++other)
      EXPECT_EQ(one.shows_button[other], other == button) << button << " " << other;
    EXPECT_FALSE(decoded(at(button + 1, '2')).shows_button[button]);  // only "1" shows a button
  }
  // Each row pairs one character at one position with the field value it must give. The lambdas
  // capture nothing, so they convert to plain function pointers and the table needs no
  // std::function.
  struct Choice {
    std::size_t position;
    char c;
    bool (*holds)(const BookOptions&);
  } choices[] = {
      {11, '1', [](const BookOptions& o) { return o.blocks_page_input; }},
      {16, '1', [](const BookOptions& o) { return o.logo == L::kFromBook; }},
      {16, '2', [](const BookOptions& o) { return o.logo == L::kHidden; }},
      {16, '0', [](const BookOptions& o) { return o.logo == L::kBuiltIn; }},
      {17, '1', [](const BookOptions& o) { return o.stretches_logo; }},
      {18, '1', [](const BookOptions& o) { return o.serving == M::kBookFolder; }},
      {18, '0', [](const BookOptions& o) { return o.serving == M::kMemory; }},
      {18, '2', [](const BookOptions& o) { return o.serving == M::kMemory; }},
      {19, '1', [](const BookOptions& o) { return o.hides_toolbar; }},
      {20, '1', [](const BookOptions& o) { return o.back_next == N::kContentsOrder; }},
      {20, '0', [](const BookOptions& o) { return o.back_next == N::kHistory; }},
      {20, '2', [](const BookOptions& o) { return o.back_next == N::kNeither; }},
      {27, '1', [](const BookOptions& o) { return o.turns_pages; }},
      {34, '1', [](const BookOptions& o) { return o.toolbar_at_bottom; }},
  };
  // The filler "x" is not a character that any listed choice is tested with, so what holds must
  // come from the last character. For position 18 the string is 17 x's and then the character.
  for (const Choice& c : choices) {
    EXPECT_TRUE(c.holds(decoded(at(c.position, c.c)))) << c.position << " " << c.c;
    // One position short, the same string switches nothing.
    EXPECT_EQ(decoded(at(c.position, c.c).substr(0, c.position - 1)), decoded(std::string(c.position - 1, 'x')));
  }
  // An absent position need not mean the same as "0": at position 20 a "0" gives kHistory, but a
  // string of only 19 characters gives kNeither.
  EXPECT_EQ(decoded(std::string(19, 'x')).back_next, N::kNeither);  // position 20 absent
}

TEST(OptionString, SampleValueDecodesIntoItsFeatures) {
  // Counted from 1, position 11 holds "1" and blocks page input, position 16 holds "2" and hides
  // the logo, and positions 18 and 20 hold "0" for memory serving and history. The letters at 23
  // to 26 are ordinary characters of the string and do not shorten it.
  BookSettings s = ReadBookSettings(CrLf({"[cSettings]", "DATA=0000000000101002000000http00220010"}));
  ASSERT_EQ(s.OptionString.size(), 34u);
  const BookOptions& o = s.options;
  EXPECT_EQ(o.shows_button, (std::array<bool, kOptionButtonCount>{}));
  EXPECT_TRUE(o.blocks_page_input);
  EXPECT_EQ(o.logo, LogoChoice::kHidden);
  EXPECT_FALSE(o.stretches_logo);
  EXPECT_EQ(o.serving, ServingMode::kMemory);
  EXPECT_FALSE(o.hides_toolbar);
  EXPECT_EQ(o.back_next, BackNextMode::kHistory);
  EXPECT_FALSE(o.turns_pages);
  EXPECT_EQ(s.page_turning_interval, 0);
  EXPECT_EQ(o.frame, (WindowFramePlan{WindowBorder::kSizeable, WindowStart::kMaximised, false, false, true}));
  EXPECT_FALSE(o.toolbar_at_bottom);
}

// --- The viewer's settings -----------------------------------------------

TEST(ReadBookSettings, AbsentOrEmptyEntryGivesEveryDefault) {
  // An entry of nothing but blanks must act like an empty one. These defaults are what a reader
  // sees for a book without settings, so changing one changes such books.
  for (std::string_view bytes : {std::string_view(""), std::string_view(" \r\n\t")}) {
    BookSettings s = ReadBookSettings(bytes);
    EXPECT_EQ(s.OptionString, "");
    EXPECT_EQ(s.BookTitle, "MORVEL eBook");
    EXPECT_EQ(s.window_width, 640);
    EXPECT_EQ(s.window_height, 480);
    EXPECT_EQ(s.buttonheight, 45);
    EXPECT_EQ(s.buttonwidth, 48);
    EXPECT_FALSE(s.BookmarkEnabled);
    EXPECT_EQ(s.search_texts[0], "Search current page:");
    EXPECT_EQ(s.search_texts[4], "Close");
  }
  // The same holds when the book has no settings entry at all: what FindEntry returns for it can
  // be passed straight on, with no check by the caller.
  auto image = archive::BookImage::FromBytes(testing::Book({{"INDEX.HTM", "page"}}));
  EXPECT_EQ(ReadBookSettings(image.FindEntry(archive::kSettingsEntry)).BookTitle, "MORVEL eBook");
}

TEST(ReadBookSettings, ReadsTheEntryOfTheBookAndPassesOnItsDecompressionError) {
  auto image = archive::BookImage::FromBytes(
      testing::Book({{"XSE1.MRVC", CrLf({"[cInfo]", "title=From the book"})}}));
  EXPECT_EQ(ReadBookSettings(image.FindEntry(archive::kSettingsEntry)).BookTitle, "From the book");

  auto damaged = archive::BookImage::FromBytes(
      testing::FakeViewer() + testing::RawEntry("XSE1.MRVC", "not a zlib stream"));
  // FindEntry is evaluated first, as the argument, and inflating the damaged entry fails there. A
  // damaged entry must raise this error and not pass for a missing one, which would quietly give
  // the defaults.
  EXPECT_THROW(ReadBookSettings(damaged.FindEntry(archive::kSettingsEntry)), archive::EZDecompressionError);
}

TEST(ReadBookSettings, TitleEmptyVersusMissing) {
  EXPECT_EQ(ReadBookSettings(CrLf({"[cInfo]", "title="})).BookTitle, "");
  EXPECT_EQ(ReadBookSettings(CrLf({"[cInfo]", "author=A"})).BookTitle, "MORVEL eBook");
  // The trailing control character is trimmed along with the blanks, while the space between the
  // words stays.
  EXPECT_EQ(ReadBookSettings(CrLf({"[cinfo]", "TITLE= \t My Book \x01"})).BookTitle, "My Book");
}

TEST(ReadBookSettings, WindowWidthValues) {
  auto width = [](std::string_view line) {
    return ReadBookSettings(CrLf({"[cEve]", std::string(line)})).window_width;
  };
  // Text that is no number and a number beyond 32 bits both give the default 640, not 0 or a
  // clipped value. 0x300 is 3 * 256 = 768.
  EXPECT_EQ(width("width=abc"), 640);
  EXPECT_EQ(width("width=0x300"), 768);
  EXPECT_EQ(width("width = 800 "), 800);
  EXPECT_EQ(width("width=99999999999"), 640);
}

TEST(ReadBookSettings, IntervalIsReadOnlyWhenPageTurningIsOn) {
  auto settings = [](std::string_view data, std::string_view interval_line) {
    return ReadBookSettings(CrLf({"[cSettings]", "DATA=" + std::string(data), "[cNav]",
                                  std::string(interval_line)}));
  };
  // The 27th character switches page turning, so 26 zeros stand before it. Cutting the string to
  // 26 characters removes the switch, which must count as off just like "0".
  const std::string turning = std::string(26, '0') + "1";
  const std::string still = std::string(26, '0') + "0";
  EXPECT_EQ(settings(turning, "interval=5").page_turning_interval, 5);
  EXPECT_EQ(PageTurningMilliseconds(settings(turning, "interval=5")), 5000);
  EXPECT_EQ(settings(still, "interval=5").page_turning_interval, 0);
  EXPECT_EQ(settings(turning.substr(0, 26), "interval=5").page_turning_interval, 0);
  // On, but the timer never ticks.
  EXPECT_EQ(PageTurningMilliseconds(settings(turning, "interval=0")), 0);
  EXPECT_EQ(PageTurningMilliseconds(settings(turning, "other=5")), 0);
  EXPECT_EQ(PageTurningMilliseconds(settings(turning, "interval=-3")), 0);
  // Seconds times 1000 must not wrap around.
  EXPECT_EQ(PageTurningMilliseconds(settings(turning, "interval=2147483647")),
            int64_t{2147483647} * 1000);
}

TEST(ReadBookSettings, LinkCommandsAreOnUnlessTheBookTurnsThemOff) {
  struct Case {
    std::string text;
    bool on;
  } cases[] = {
      {"", true},                                             // no settings at all
      {CrLf({"[cSettings]", "DATA=0"}), true},                // a folder book of old
      {CrLf({"[cSettings]", "linkCommands=0"}), false},       // a book made from an EPUB
      {CrLf({"[CSETTINGS]", "LinkCommands = 0"}), false},     // names without letter case
      {CrLf({"[cSettings]", "linkCommands=1"}), true},
      {CrLf({"[cSettings]", "linkCommands=off"}), true},      // not a number: the default
      {CrLf({"[cSettings]", "linkCommands=0", "linkCommands=1"}), false},  // the first counts
      {CrLf({"[cEve]", "linkCommands=0"}), true},             // another section's key
  };
  // The whole text is printed when a row fails, as the rows have no names of their own. Only a
  // number equal to 0 turns the commands off; absent and unreadable values leave them on.
  for (const Case& c : cases) EXPECT_EQ(ReadBookSettings(c.text).link_commands, c.on) << c.text;
}

// --- Row listing ---------------------------------------------------------

TEST(SettingRows, EveryRowInTableOrderWithValuesAsHeld) {
  // The input is chosen so that the listing differs from the text: "$400" must appear as 1024, and
  // "bookmark=2" as "1", because only yes or no is kept. The negative button width comes through
  // unchanged, showing that no range is enforced on it.
  BookSettings s = ReadBookSettings(CrLf({
      "[cSettings]", "DATA=00000000001000000000000000000000001", "home=index.htm",
      "[cNav]", "interval=9",  // not read: position 27 is "0"
      "[cEve]", "width=$400", "bookmark=2", "start=Welcome",
      "[cTool]", "BL1=Back", "BL10=Contents", "txColor=clRed", "buttonwidth=-7",
      "[search]", "3=Find:",
      "[PFiles]", "UseTOC=1",
  }));
  // Rows come in a fixed order whatever the order in the text, and absent keys are listed with
  // their defaults. BL10 follows BL9, so the order is not alphabetical. The search keys count from
  // 1 while search_texts counts from 0: key "3" is search_texts[2].
  const std::vector<std::vector<std::string>> expected = {
      {"cSettings", "DATA", "00000000001000000000000000000000001"},
      {"cSettings", "home", "index.htm"},
      {"cSettings", "linkCommands", "1"},
      {"cNav", "interval", "0"},
      {"cEve", "start", "Welcome"},
      {"cEve", "close", ""},
      {"cEve", "width", "1024"},
      {"cEve", "height", "480"},
      {"cEve", "bookmark", "1"},
      {"cInfo", "title", "MORVEL eBook"},
      {"cInfo", "enumber", ""},
      {"cInfo", "author", ""},
      {"cInfo", "email", ""},
      {"cInfo", "web", ""},
      {"cInfo", "about", ""},
      {"cTool", "logoURL", ""},
      {"cTool", "bgColor", ""},
      {"cTool", "txColor", "clRed"},
      {"cTool", "buttonheight", "45"},
      {"cTool", "buttonwidth", "-7"},
      {"cTool", "BL1", "Back"},
      {"cTool", "BL2", ""},
      {"cTool", "BL3", ""},
      {"cTool", "BL4", ""},
      {"cTool", "BL5", ""},
      {"cTool", "BL6", ""},
      {"cTool", "BL7", ""},
      {"cTool", "BL8", ""},
      {"cTool", "BL9", ""},
      {"cTool", "BL10", "Contents"},
      {"search", "1", "Search current page:"},
      {"search", "2", "Search this page"},
      {"search", "3", "Find:"},
      {"search", "4", "Search results:"},
      {"search", "5", "Close"},
      {"PFiles", "UseTOCauto", "0"},
      {"PFiles", "UseTOC", "1"},
  };
  std::vector<std::vector<std::string>> rows;
  // Rows are copied into plain string lists so that one comparison covers section, key, value,
  // order and number of rows together.
  for (const auto& row : SettingRows(s)) rows.push_back({row.section, row.key, row.value});
  EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace onebook::settings
