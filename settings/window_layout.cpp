#include "settings/window_layout.h"

namespace onebook::settings {

std::vector<ToolbarPlace> ToolbarPlacement(const std::array<bool, kToolbarButtonCount>& shows_button,
                                           int32_t button_width) {
  const int64_t step = int64_t{button_width} + 1;
  std::vector<ToolbarPlace> places;
  int64_t left = 0;
  for (std::size_t row : kToolbarOrder) {
    if (!shows_button[row]) continue;
    places.push_back({row, left});
    left += step;
  }
  return places;
}

}  // namespace onebook::settings
