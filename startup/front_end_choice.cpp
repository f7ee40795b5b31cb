#include "startup/front_end_choice.h"

namespace onebook::startup {
namespace {

bool Named(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

bool DisplayNamed(const char* x11, const char* wayland) { return Named(x11) || Named(wayland); }

bool WantsWindow(const ProgramOptions& options, bool display_named) {
  return !options.browser && !options.serve && display_named;
}

StartChoice ChooseStart(const ProgramOptions& options, bool display_named, const LoadedFrontEnds& loaded) {
  // Serving needs no display, so it wins over everything else.
  if (options.serve) return {StartPath::kServe, std::nullopt};
  // Asked for by name, the browser is opened even without a display: the
  // reader's $BROWSER may well be one for the terminal.
  if (options.browser) return {StartPath::kBrowser, std::nullopt};
  // Otherwise a browser needs a display as much as a window does.
  if (!display_named) return {StartPath::kNoDisplay, std::nullopt};
  if (loaded.gtk3) return {StartPath::kWindow, FrontEnd::kGtk3};
  if (loaded.gtk4) return {StartPath::kWindow, FrontEnd::kGtk4};
  return {StartPath::kBrowser, std::nullopt};
}

std::string NoDisplayMessage(const char* x11, const char* wayland) {
  std::string why;
  if (Named(x11) && Named(wayland))
    why = std::string("cannot open the display \"") + x11 + "\" that DISPLAY names, nor \"" + wayland +
          "\" that WAYLAND_DISPLAY names";
  else if (Named(x11))
    why = std::string("cannot open the display \"") + x11 + "\" that DISPLAY names";
  else if (Named(wayland))
    why = std::string("cannot open the Wayland display \"") + wayland + "\" that WAYLAND_DISPLAY names";
  else
    why = "no display to show the book on: DISPLAY (or WAYLAND_DISPLAY) is not set";
  return why + " (start the book with --serve to read it in a web browser)";
}

}  // namespace onebook::startup
