#include "settings/book_options.h"

namespace onebook::settings {
namespace {

// Each position holds one character; beyond the end there is none, so no
// test of it succeeds. Position 0 does not exist.
char At(std::string_view option_string, std::size_t position) {
  return position >= 1 && position <= option_string.size() ? option_string[position - 1] : '\0';
}

WindowFramePlan DecodeFrame(std::string_view options) {
  WindowFramePlan plan;
  switch (At(options, 29)) {
    case '0': plan.border = WindowBorder::kNone; break;
    case '1': plan.border = WindowBorder::kSingle; break;
    case '3': plan.border = WindowBorder::kToolWindow; break;
    case '4': plan.border = WindowBorder::kSizeableToolWindow; break;
    default: plan.border = WindowBorder::kSizeable;
  }
  // Placement and caption buttons are the book's to choose only for the two
  // ordinary borders; every other border is centred with the buttons as
  // designed.
  if (At(options, 29) != '1' && At(options, 29) != '2') return plan;
  switch (At(options, 30)) {
    case '0': plan.start = WindowStart::kCentred; break;
    case '1': plan.start = WindowStart::kMinimised; break;
    case '2': plan.start = WindowStart::kMaximised; break;
    default: plan.start = WindowStart::kDefaultPlacement;
  }
  plan.minimise_button = At(options, 31) != '0';
  plan.maximise_button = At(options, 32) != '0';
  plan.system_menu = At(options, 33) != '0';
  return plan;
}

}  // namespace

BookOptions DecodeOptionString(std::string_view options) {
  BookOptions decoded;
  decoded.given = !options.empty();
  for (std::size_t button = 0; button < kOptionButtonCount; ++button)
    decoded.shows_button[button] = At(options, button + 1) == '1';
  decoded.blocks_page_input = At(options, 11) == '1';
  if (At(options, 16) == '1') decoded.logo = LogoChoice::kFromBook;
  if (At(options, 16) == '2') decoded.logo = LogoChoice::kHidden;
  decoded.stretches_logo = At(options, 17) == '1';
  if (At(options, 18) == '1') decoded.serving = ServingMode::kBookFolder;
  decoded.hides_toolbar = At(options, 19) == '1';
  if (At(options, 20) == '1') decoded.back_next = BackNextMode::kContentsOrder;
  if (At(options, 20) == '0') decoded.back_next = BackNextMode::kHistory;
  decoded.turns_pages = At(options, 27) == '1';
  decoded.frame = DecodeFrame(options);
  decoded.toolbar_at_bottom = At(options, 34) == '1';
  return decoded;
}

}  // namespace onebook::settings
