// The main window's layout as the option string and the settings decide
// it: which toolbar buttons stand where, and the window's frame. Pure
// arithmetic; the window code applies the results to the widgets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "archive/entry_format.h"

namespace onebook::startup {

// One toolbar button. Rows are in the buttons' numbering order: Back, Next,
// Reload, Home, Stop, Search, Print, About, Exit, Content; row n reads
// caption BL<n+1> and picture B<n+1>.MRVC.
struct ToolbarButtonRow {
  std::string_view design_caption;
  std::size_t option_position;  // "1" there shows the button
  std::string_view picture_entry;
};

inline constexpr std::size_t kToolbarButtonCount = archive::kButtonPictureEntries.size();
inline constexpr std::array<ToolbarButtonRow, kToolbarButtonCount> kToolbarButtons = {{
    {"Back", 1, archive::kButtonPictureEntries[0]},    {"Next", 2, archive::kButtonPictureEntries[1]},
    {"Reload", 3, archive::kButtonPictureEntries[2]},  {"Home", 4, archive::kButtonPictureEntries[3]},
    {"Stop", 5, archive::kButtonPictureEntries[4]},    {"Search", 6, archive::kButtonPictureEntries[5]},
    {"Print", 7, archive::kButtonPictureEntries[6]},   {"About", 8, archive::kButtonPictureEntries[7]},
    {"Exit", 9, archive::kButtonPictureEntries[8]},    {"Content", 10, archive::kButtonPictureEntries[9]},
}};

// Left-to-right order of the shown buttons, as rows: it differs from the
// numbering (Stop comes before Reload, Content before Search).
inline constexpr std::array<std::size_t, kToolbarButtonCount> kToolbarOrder = {0, 1, 4, 2, 3, 9, 5, 6, 7, 8};

struct ToolbarPlace {
  std::size_t row;
  int64_t left;  // pixels from the panel's left edge
  friend bool operator==(const ToolbarPlace&, const ToolbarPlace&) = default;
};

// The shown buttons in left-to-right order with their left edges: one pixel
// between neighbours, hidden buttons taking no place. 64 bits, so that any
// 32-bit width gives exact (if useless) positions.
std::vector<ToolbarPlace> ToolbarPlacement(std::string_view option_string, int32_t button_width);

// --- Window frame ----------------------------------------------------------

enum class WindowBorder { kNone, kSingle, kSizeable, kToolWindow, kSizeableToolWindow };
enum class WindowStart { kCentred, kDefaultPlacement, kMinimised, kMaximised };

struct WindowFramePlan {
  WindowBorder border = WindowBorder::kSizeable;
  WindowStart start = WindowStart::kCentred;
  bool minimise_button = true;
  bool maximise_button = true;
  bool system_menu = true;

  bool resizable() const { return border == WindowBorder::kSizeable || border == WindowBorder::kSizeableToolWindow; }
  bool tool_window() const { return border == WindowBorder::kToolWindow || border == WindowBorder::kSizeableToolWindow; }
  bool has_title_bar() const { return border != WindowBorder::kNone; }
  // What the title bar offers: a tool window has its close button only, and
  // without the system menu there are no caption buttons at all.
  bool shows_minimise() const { return has_title_bar() && !tool_window() && system_menu && minimise_button; }
  bool shows_maximise() const { return has_title_bar() && !tool_window() && system_menu && maximise_button; }
  bool shows_menu() const { return has_title_bar() && system_menu; }
  friend bool operator==(const WindowFramePlan&, const WindowFramePlan&) = default;
};

// Option positions 29 to 33: border, start placement and title-bar buttons.
WindowFramePlan PlanWindowFrame(std::string_view option_string);

}  // namespace onebook::startup
