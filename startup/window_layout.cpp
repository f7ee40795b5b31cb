/*
 * Reads single positions of the option string to decide where the shown toolbar buttons stand and
 * what frame the window gets. Both results are plain values built from the arguments alone, with
 * no state shared between calls.
 */
#include "startup/window_layout.h"

#include "startup/book_settings.h"

namespace onebook::startup {

using namespace option_position;

std::vector<ToolbarPlace> ToolbarPlacement(std::string_view option_string, int32_t button_width) {
  // Widened before the addition, so that the largest 32-bit width cannot overflow.
  const int64_t step = int64_t{button_width} + 1;
  std::vector<ToolbarPlace> places;
  int64_t left = 0;
  for (std::size_t row : kToolbarOrder) {
    if (!OptionIs(option_string, kToolbarButtons[row].option_position, '1')) continue;
    places.push_back({row, left});
    // Shown buttons only: at width 50 with Next hidden, Back stands at 0 and Stop at 51.
    left += step;
  }
  return places;
}

namespace {

WindowBorder BorderOf(std::string_view option_string) {
  if (OptionIs(option_string, kWindowBorder, '0')) return WindowBorder::kNone;
  if (OptionIs(option_string, kWindowBorder, '1')) return WindowBorder::kSingle;
  if (OptionIs(option_string, kWindowBorder, '3')) return WindowBorder::kToolWindow;
  if (OptionIs(option_string, kWindowBorder, '4')) return WindowBorder::kSizeableToolWindow;
  return WindowBorder::kSizeable;
}

}  // namespace

WindowFramePlan PlanWindowFrame(std::string_view option_string) {
  WindowFramePlan plan;
  // An unknown border such as '7' becomes kSizeable here, yet fails the test for '1' or '2' below
  // and so keeps the default start and buttons.
  plan.border = BorderOf(option_string);
  // Placement and caption buttons are the book's to choose only for the two
  // ordinary borders; every other border is centred with the buttons as
  // designed.
  if (!OptionIs(option_string, kWindowBorder, '1') && !OptionIs(option_string, kWindowBorder, '2'))
    return plan;
  if (OptionIs(option_string, kWindowPlacement, '0')) plan.start = WindowStart::kCentred;
  else if (OptionIs(option_string, kWindowPlacement, '1')) plan.start = WindowStart::kMinimised;
  else if (OptionIs(option_string, kWindowPlacement, '2')) plan.start = WindowStart::kMaximised;
  else plan.start = WindowStart::kDefaultPlacement;
  plan.minimise_button = !OptionIs(option_string, kMinimiseButton, '0');
  plan.maximise_button = !OptionIs(option_string, kMaximiseButton, '0');
  plan.system_menu = !OptionIs(option_string, kSystemMenu, '0');
  return plan;
}

}  // namespace onebook::startup
