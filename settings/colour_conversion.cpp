/*
 * Translates colour texts into colour values, and colour values into RGB triples for drawing. A
 * text is looked up among the names first and then parsed as a number; ColourToRgb afterwards
 * separates the two theme-default markers, the system colours and the plain colours. System
 * colours come from the caller's lookup, or from the classic table when there is none. The tables
 * differ in byte order: named values hold red in the low byte, the classic table holds it in the
 * high one.
 */
#include "settings/colour_conversion.h"

#include <array>

#include "archive/entry_format.h"
#include "settings/book_settings.h"
#include "text/ascii.h"

namespace onebook::settings {

// The message is built from a copy of the text, so the exception may outlive the view it was
// given.
ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid integer value") {}

namespace {

// The FF top byte makes the value negative, which is how ColourToRgb recognises it: System(15) is
// 0xFF00000F, or -16777201. The index must fit in the low byte.
constexpr ColourValue System(int index) {
  return static_cast<ColourValue>(0xFF000000u | static_cast<uint32_t>(index));
}

// Plain values are blue-green-red, so clMaroon, 0x000080, is a dark red. The size must match the
// number of entries: a surplus element would have an empty name and make an empty text match as
// black.
constexpr std::array<ColourName, 52> kColourNames = {{
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080},      {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},       {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},        {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},      {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},      {"clMedGray", 0xA4A0A0},
    {"clScrollBar", System(0)}, {"clBackground", System(1)}, {"clActiveCaption", System(2)},
    {"clInactiveCaption", System(3)}, {"clMenu", System(4)}, {"clWindow", System(5)},
    {"clWindowFrame", System(6)}, {"clMenuText", System(7)}, {"clWindowText", System(8)},
    {"clCaptionText", System(9)}, {"clActiveBorder", System(10)}, {"clInactiveBorder", System(11)},
    {"clAppWorkSpace", System(12)}, {"clHighlight", System(13)}, {"clHighlightText", System(14)},
    {"clBtnFace", System(15)},  {"clBtnShadow", System(16)}, {"clGrayText", System(17)},
    {"clBtnText", System(18)},  {"clInactiveCaptionText", System(19)}, {"clBtnHighlight", System(20)},
    {"cl3DDkShadow", System(21)}, {"cl3DLight", System(22)}, {"clInfoText", System(23)},
    {"clInfoBk", System(24)},   {"clHotLight", System(26)}, {"clGradientActiveCaption", System(27)},
    {"clGradientInactiveCaption", System(28)}, {"clMenuHighlight", System(29)},
    {"clMenuBar", System(30)},  {"clNone", kColourNone},    {"clDefault", kColourDefault},
}};

// Classic Windows values of the system colours, as RGB.
constexpr std::array<uint32_t, kSystemColourCount> kClassicSystemColours = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

// Which colour of a GTK theme stands for which system colour. Indices left
// empty keep their classic value.
constexpr std::array<std::string_view, kSystemColourCount> kThemeColourNames = {
    "theme_bg_color",           // 0 scroll bar
    "",                         // 1 desktop background
    "theme_selected_bg_color",  // 2 active caption
    "theme_unfocused_bg_color", // 3 inactive caption
    "theme_bg_color",           // 4 menu
    "theme_base_color",         // 5 window
    "borders",                  // 6 window frame
    "theme_fg_color",           // 7 menu text
    "theme_text_color",         // 8 window text
    "theme_selected_fg_color",  // 9 caption text
    "borders",                  // 10 active border
    "unfocused_borders",        // 11 inactive border
    "theme_bg_color",           // 12 application workspace
    "theme_selected_bg_color",  // 13 highlight
    "theme_selected_fg_color",  // 14 highlight text
    "theme_bg_color",           // 15 button face
    "borders",                  // 16 button shadow
    "insensitive_fg_color",     // 17 grey text
    "theme_fg_color",           // 18 button text
    "theme_unfocused_fg_color", // 19 inactive caption text
    "theme_base_color",         // 20 button highlight
    "borders",                  // 21 3-D dark shadow
    "theme_bg_color",           // 22 3-D light
    "theme_fg_color",           // 23 tooltip text
    "",                         // 24 tooltip background
    "",                         // 25 (no colour)
    "theme_selected_bg_color",  // 26 hot-tracked link
    "theme_selected_bg_color",  // 27 gradient of the active caption
    "theme_unfocused_bg_color", // 28 gradient of the inactive caption
    "theme_selected_bg_color",  // 29 menu highlight
    "theme_bg_color",           // 30 menu bar
};

bool SameLettersIgnoringCase(std::string_view a, std::string_view b) {
  return text::UpperCaseAscii(a) == text::UpperCaseAscii(b);
}

// For clSkyBlue, 0xF0CAA6, this gives red A6, green CA and blue F0. The top byte is ignored.
Rgb FromBgrValue(uint32_t value) {
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
          static_cast<uint8_t>((value >> 16) & 0xFF)};
}

}  // namespace

// The table is static, so the span stays valid for the life of the program.
std::span<const ColourName> ColourNames() { return kColourNames; }

std::optional<ColourValue> ColourFromText(std::string_view text) {
  for (const ColourName& colour : kColourNames)
    if (SameLettersIgnoringCase(colour.name, text)) return colour.value;
  // The text must already be trimmed, as blanks are not skipped here. Hexadecimal is taken as a
  // bit pattern, so "$FF00000F" gives the same value as clBtnFace.
  return ParseWholeNumber(text);
}

ColourValue StringToColor(std::string_view text) {
  // Tests whether there is a value, not whether it is non-zero; black is 0 and is a proper result.
  if (auto value = ColourFromText(text)) return *value;
  throw ConversionError(text);
}

std::optional<Rgb> ColourToRgb(ColourValue value, const SystemColourLookup& system_colour) {
  // Both markers are positive, so without this test they would reach the last line and show as
  // white (0x1FFFFFFF) and black (0x20000000).
  if (value == kColourNone || value == kColourDefault) return std::nullopt;
  // The sign alone decides, whatever the rest of the top byte holds. The text "-1" is 0xFFFFFFFF,
  // so its index is 255 and the result is black.
  if (value < 0) {
    const int index = static_cast<int>(static_cast<uint32_t>(value) & 0xFF);
    // Checked before the callback is used, so a lookup is asked only for indices 0 to 30.
    if (index >= kSystemColourCount) return Rgb{};
    // An empty std::function would throw when called, so a caller without a desktop lookup gets
    // the classic colours.
    return system_colour ? system_colour(index) : ClassicSystemColour(index);
  }
  return FromBgrValue(static_cast<uint32_t>(value));
}

Rgb ClassicSystemColour(int index) {
  if (index < 0 || index >= kSystemColourCount) return Rgb{};
  const uint32_t rgb = kClassicSystemColours[static_cast<size_t>(index)];
  // Red comes from the high byte here, the reverse of FromBgrValue: index 2 holds 0x99B4D1 and
  // gives red 99, green B4 and blue D1.
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>((rgb >> 8) & 0xFF),
          static_cast<uint8_t>(rgb & 0xFF)};
}

std::string_view ThemeColourName(int index) {
  // An index out of range gives the same empty name as a colour without a theme counterpart, so a
  // caller can handle both in one way.
  if (index < 0 || index >= kSystemColourCount) return {};
  return kThemeColourNames[static_cast<size_t>(index)];
}

}  // namespace onebook::settings
