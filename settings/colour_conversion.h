// Colour texts of the book's settings ("bgColor", "txColor") and the colour
// values they stand for. Nothing here touches the display: the toolbar asks
// the toolkit only for the system colours, through a callback.
//
// A colour value holds red in its low byte, then green, then blue, as the
// books were written on Windows. A value with the top byte FF names a system
// colour by its index in the low byte.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace onebook::settings {

// A text that should have been a whole number and is not. Its message is the
// one readers of these books have always seen: "'abc' is not a valid integer
// value".
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(std::string_view text);
};

using ColourValue = int32_t;

inline constexpr ColourValue kColourNone = 0x1FFFFFFF;     // clNone
inline constexpr ColourValue kColourDefault = 0x20000000;  // clDefault
inline constexpr int kSystemColourCount = 31;              // indices 0..30

struct ColourName {
  std::string_view name;
  ColourValue value;
};

// The 52 colour names a book may write, with their values.
std::span<const ColourName> ColourNames();

// A colour name (any letter case) or a whole number (decimal with optional
// sign, "$" or "0x" hexadecimal; the number is the value itself). Nothing
// when the text is neither.
std::optional<ColourValue> ColourFromText(std::string_view text);

// The same, throwing ConversionError for a text that is neither.
ColourValue StringToColor(std::string_view text);

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The system colour of an index, as the desktop shows it.
using SystemColourLookup = std::function<Rgb(int index)>;

// The colour a value shows as. A negative value is a system colour: the low
// byte is its index, and an index the system does not know is black.
// clNone and clDefault give nothing: the widget keeps the colour its theme
// gives it. Any other value is an RGB triple in its low three bytes.
std::optional<Rgb> ColourToRgb(ColourValue value, const SystemColourLookup& system_colour);

// The classic Windows value of each system colour, used where the desktop's
// theme has nothing that corresponds.
Rgb ClassicSystemColour(int index);

// The GTK theme colour that plays the part of a system colour, e.g.
// "theme_bg_color" for clBtnFace; empty when the theme has no such colour.
std::string_view ThemeColourName(int index);

}  // namespace onebook::settings
