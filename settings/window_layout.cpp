/*
 * Turns the book's options into what the toolbar shows: the wording for one button, and the left
 * edges of the buttons that are visible.
 */
#include "settings/window_layout.h"

namespace onebook::settings {

std::string_view ToolbarButtonDescription(std::size_t row, const BookOptions& options) {
  const bool contents_order = options.back_next == BackNextMode::kContentsOrder;
  switch (row) {
    case 0:
      // Page turning is tested first, so it overrides the contents and history wordings for both
      // Back and Next.
      if (options.turns_pages) return "Resume turning the pages";
      if (contents_order) return "Previous page of the contents";
      return options.back_next == BackNextMode::kHistory ? "Back to the page before" : "Back";
    case 1:
      if (options.turns_pages) return "Resume turning the pages";
      if (contents_order) return "Next page of the contents";
      return options.back_next == BackNextMode::kHistory ? "Forward to the page after" : "Next";
    case 2: return "Reload the page";
    case 3: return contents_order ? "First page of the contents" : "Home page";
    case 4: return options.turns_pages ? "Stop loading and turning the pages" : "Stop loading the page";
    case 5: return "Search the book";
    case 6: return "Print the page";
    case 7: return "About this book";
    case 8: return "Close the book";
    case 9: return "Show the contents";
    default: return {};
  }
}

std::vector<ToolbarPlace> ToolbarPlacement(const std::array<bool, kToolbarButtonCount>& shows_button,
                                           int32_t button_width) {
  // Widened before the addition: a width of 2147483647 gives a step of 2147483648, where 32-bit
  // arithmetic would overflow.
  const int64_t step = int64_t{button_width} + 1;
  std::vector<ToolbarPlace> places;
  int64_t left = 0;
  for (std::size_t row : kToolbarOrder) {
    // A hidden button leaves `left` alone. With width 24 and rows 0, 2 and 4 shown, the places are
    // row 0 at 0, row 4 at 25, row 2 at 50.
    if (!shows_button[row]) continue;
    places.push_back({row, left});
    left += step;
  }
  return places;
}

}  // namespace onebook::settings
