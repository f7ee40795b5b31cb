// The toolbar's layout as the options and the settings decide it: which
// buttons stand where. Pure arithmetic; the window code applies the results
// to the widgets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "archive/entry_format.h"
#include "settings/book_options.h"

namespace onebook::settings {

// One toolbar button. Rows are in the buttons' numbering order: Back, Next,
// Reload, Home, Stop, Search, Print, About, Exit, Content; row n reads
// caption BL<n+1> and picture B<n+1>.MRVC.
struct ToolbarButtonRow {
  std::string_view design_caption;
  std::string_view picture_entry;
};

inline constexpr std::size_t kToolbarButtonCount = kOptionButtonCount;
static_assert(archive::kButtonPictureEntries.size() == kToolbarButtonCount);
inline constexpr std::array<ToolbarButtonRow, kToolbarButtonCount> kToolbarButtons = {{
    {"Back", archive::kButtonPictureEntries[0]},    {"Next", archive::kButtonPictureEntries[1]},
    {"Reload", archive::kButtonPictureEntries[2]},  {"Home", archive::kButtonPictureEntries[3]},
    {"Stop", archive::kButtonPictureEntries[4]},    {"Search", archive::kButtonPictureEntries[5]},
    {"Print", archive::kButtonPictureEntries[6]},   {"About", archive::kButtonPictureEntries[7]},
    {"Exit", archive::kButtonPictureEntries[8]},    {"Content", archive::kButtonPictureEntries[9]},
}};

// Left-to-right order of the shown buttons, as rows: it differs from the
// numbering (Stop comes before Reload, Content before Search).
inline constexpr std::array<std::size_t, kToolbarButtonCount> kToolbarOrder = {0, 1, 4, 2, 3, 9, 5, 6, 7, 8};

// What button `row` does in this book, in a few words, for its tooltip and
// its accessible name when the book gives it no caption: Back and Next
// resume page turning, step through the contents, or follow the history,
// as the options say.
std::string_view ToolbarButtonDescription(std::size_t row, const BookOptions& options);

struct ToolbarPlace {
  std::size_t row;
  int64_t left;  // pixels from the panel's left edge
  friend bool operator==(const ToolbarPlace&, const ToolbarPlace&) = default;
};

// The shown buttons in left-to-right order with their left edges: one pixel
// between neighbours, hidden buttons taking no place. 64 bits, so that any
// 32-bit width gives exact (if useless) positions.
std::vector<ToolbarPlace> ToolbarPlacement(const std::array<bool, kToolbarButtonCount>& shows_button,
                                           int32_t button_width);

}  // namespace onebook::settings
