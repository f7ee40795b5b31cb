// The option string decoded. The book switches the viewer's features by the
// characters of one string, a position each (counted from 1); a position
// beyond the end holds no character. The string is decoded once, here, into
// named fields; nothing else in the viewer looks at positions.
//
//   1-10   "1": show the Back, Next, Reload, Home, Stop, Search, Print,
//          About, Exit, Content button
//   11     "1": keep the right button, the context menu and Ctrl keys from
//          the pages
//   16     "1": the logo from the book; "2": no logo; else the built-in one
//   17     "1": stretch the book's logo
//   18     "1": book-folder mode; else memory mode
//   19     "1": no toolbar
//   20     "1": Back and Next follow the contents order; "0": the history;
//          else neither
//   27     "1": turn pages automatically
//   29-33  the window frame (WindowFramePlan)
//   34     "1": the toolbar at the bottom
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace onebook::settings {

enum class LogoChoice { kBuiltIn, kFromBook, kHidden };
enum class ServingMode { kMemory, kBookFolder };
enum class BackNextMode { kNeither, kHistory, kContentsOrder };

enum class WindowBorder { kNone, kSingle, kSizeable, kToolWindow, kSizeableToolWindow };
enum class WindowStart { kCentred, kDefaultPlacement, kMinimised, kMaximised };

// Positions 29 to 33. Border 29: "0" none, "1" single, "3" tool window, "4"
// sizeable tool window, else sizeable. Only with border "1" or "2" does the
// book choose the rest: start 30 ("0" centred, "1" minimised, "2"
// maximised, else where the window manager likes) and "0" at 31, 32, 33
// removing the minimise button, the maximise button, the window menu.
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

inline constexpr std::size_t kOptionButtonCount = 10;

struct BookOptions {
  // The book has an option string at all. Without one, start-up stops after
  // the title: no toolbar, no serving mode, no first page.
  bool given = false;
  // In the buttons' numbering order: Back, Next, Reload, Home, Stop, Search,
  // Print, About, Exit, Content.
  std::array<bool, kOptionButtonCount> shows_button{};
  bool blocks_page_input = false;
  LogoChoice logo = LogoChoice::kBuiltIn;
  bool stretches_logo = false;
  ServingMode serving = ServingMode::kMemory;
  bool hides_toolbar = false;
  BackNextMode back_next = BackNextMode::kNeither;
  bool turns_pages = false;
  WindowFramePlan frame;
  bool toolbar_at_bottom = false;

  friend bool operator==(const BookOptions&, const BookOptions&) = default;
};

BookOptions DecodeOptionString(std::string_view option_string);

}  // namespace onebook::settings
