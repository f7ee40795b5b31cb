// Where the book is shown, decided at start from the reader's options, the
// display the environment names and the window front ends that could load.
// Pure: the program entry loads the front ends and carries the choice out.
#pragma once

#include <optional>
#include <string>

#include "startup/program_options.h"

namespace onebook::startup {

// The window front ends, in the order they are preferred: GTK 3 with
// WebKitGTK 4.1 honours every window-frame setting.
enum class FrontEnd { kGtk3, kGtk4 };

// Which front ends loaded, of those tried.
struct LoadedFrontEnds {
  bool gtk3 = false;
  bool gtk4 = false;
};

enum class StartPath {
  kWindow,     // the book's own window, in `front_end`
  kBrowser,    // the desktop's browser, opened on the book's address
  kServe,      // the address printed, served until interrupted
  kNoDisplay,  // nothing to show the book on: the reader is told, naming --serve
};

struct StartChoice {
  StartPath path;
  std::optional<FrontEnd> front_end;  // with kWindow only
  bool operator==(const StartChoice&) const = default;
};

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY set
// and not empty). Null stands for an unset variable.
bool DisplayNamed(const char* x11, const char* wayland);

// Whether the front ends are to be loaded at all: not when the reader asked
// for the browser or for serving, nor without a display to open.
bool WantsWindow(const ProgramOptions& options, bool display_named);

StartChoice ChooseStart(const ProgramOptions& options, bool display_named, const LoadedFrontEnds& loaded);

// Why no window can open, in one line that names the variable a display
// comes from (the display named could not be opened, or none is named) and
// --serve, which needs none.
std::string NoDisplayMessage(const char* x11, const char* wayland);

}  // namespace onebook::startup
