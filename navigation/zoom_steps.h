// The page's zoom without a display: the steps a reader moves through with
// Ctrl+plus, Ctrl+minus and the wheel, as browsers take them, and the text
// the level is kept as between runs.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace onebook::navigation {

// From 50% to 300%; 1.0 is the page as written.
inline constexpr std::array<double, 13> kZoomLevels = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                       1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
inline constexpr double kDefaultZoom = 1.0;

enum class ZoomStep { kIn, kOut, kReset };

// The level after one step from `current`: the next level of the list
// above or below it (from a level between two, the nearer one that way);
// at either end the level stays. Reset gives the default.
double ZoomAfter(double current, ZoomStep step);

// The level as it is stored ("1.25"), and back. A stored text that is no
// number gives nothing; a number outside the steps' range is held to it.
std::string ZoomText(double level);
std::optional<double> ZoomFromText(std::string_view text);

}  // namespace onebook::navigation
