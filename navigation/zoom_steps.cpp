/*
 * Moves a zoom level along a sorted list and converts it to and from stored text. The searches
 * take the first match, so they need the list to stay in ascending order.
 */
#include "navigation/zoom_steps.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace onebook::navigation {
namespace {

// Levels closer than this are one level: a stored or computed level may
// differ from the list's in its last digits.
constexpr double kSameLevel = 0.001;

}  // namespace

double ZoomAfter(double current, ZoomStep step) {
  switch (step) {
    case ZoomStep::kReset:
      return kDefaultZoom;
    case ZoomStep::kIn:
      for (double level : kZoomLevels)
        if (level > current + kSameLevel) return level;
      // A level of 2.9995 finds nothing above 3.0005 and becomes 3.0, while one already beyond the
      // list stays as it is.
      return std::max(current, kZoomLevels.back());
    case ZoomStep::kOut:
      for (auto level = kZoomLevels.rbegin(); level != kZoomLevels.rend(); ++level)
        if (*level < current - kSameLevel) return *level;
      return std::min(current, kZoomLevels.front());
  }
  return current;
}

std::string ZoomText(double level) {
  char text[32];
  auto [end, error] = std::to_chars(std::begin(text), std::end(text), level);
  return error == std::errc() ? std::string(text, end) : std::string();
}

std::optional<double> ZoomFromText(std::string_view text) {
  double level = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
  // Trailing characters, as in "1.25x", refuse the whole text. from_chars also accepts "inf" and
  // "nan", hence the isfinite test before clamping.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(level)) return std::nullopt;
  return std::clamp(level, kZoomLevels.front(), kZoomLevels.back());
}

}  // namespace onebook::navigation
