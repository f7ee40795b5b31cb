// The viewer's entry: the book is this very executable. This program needs
// only what every Linux has; the book's window is a front end it carries
// and loads from memory where the machine has the window's libraries, and
// where it has not, the book is served to the desktop's browser.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "archive/book_image.h"
#include "platform/file_system.h"
#include "serve/book_site_run.h"
#include "startup/front_end_choice.h"
#include "startup/program_options.h"
#include "startup/self_replacement.h"
#include "startup/window_front_end.h"
#include "text/ascii.h"

namespace {

using namespace onebook;

// A message for the reader on the terminal, escaped as every terminal
// line of the viewer is.
void TellTerminal(const std::string& text) { std::cerr << "eBook: " << text::EscapeBytes(text) << '\n'; }

// The first window front end that loads, in the order of preference, with
// which one it is; none when the machine lacks the libraries of each, and
// then `reasons` says why for each.
std::optional<startup::WindowFrontEnd> FirstFrontEndThatLoads(startup::LoadedFrontEnds* loaded, std::string* reasons) {
  for (startup::FrontEnd which : {startup::FrontEnd::kGtk3, startup::FrontEnd::kGtk4}) {
    startup::WindowFrontEnd front_end = startup::WindowFrontEnd::Load(which);
    if (front_end.loaded()) {
      (which == startup::FrontEnd::kGtk3 ? loaded->gtk3 : loaded->gtk4) = true;
      return front_end;
    }
    *reasons += (reasons->empty() ? "" : "; ") + front_end.reason();
  }
  return std::nullopt;
}

// The window front end for the book, saying on the terminal when none loads.
std::optional<startup::WindowFrontEnd> LoadWindowFrontEnd(startup::LoadedFrontEnds* loaded) {
  std::string reasons;
  std::optional<startup::WindowFrontEnd> front_end = FirstFrontEndThatLoads(loaded, &reasons);
  if (!front_end) TellTerminal("no window can be shown here (" + reasons + "); the book opens in the web browser");
  return front_end;
}

// A message for the reader before any window exists: on the terminal, and
// in a message box when a display is there and a front end can show one.
void TellReader(const std::string& text) {
  TellTerminal(text);
  if (!startup::DisplayNamed(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) return;
  startup::LoadedFrontEnds loaded;
  std::string reasons;
  std::optional<startup::WindowFrontEnd> front_end = FirstFrontEndThatLoads(&loaded, &reasons);
  if (!front_end) return;
  onebook_window_call call{};
  call.version = ONEBOOK_WINDOW_CALL_VERSION;
  call.argument1 = "";
  call.message = text.c_str();
  front_end->Run(call);
}

// The book in the desktop's browser, or served for one elsewhere.
int ServeBook(const std::string& argument1, bool open_browser) {
  std::optional<archive::BookImage> book;
  try {
    book.emplace(archive::BookImage::Open("/proc/self/exe"));
  } catch (const archive::BookRefusedError& error) {
    TellTerminal(error.what());
    return 1;
  }
  return serve::RunBookSite(*book, argument1, open_browser);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    startup::ProgramOptions options = startup::ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << startup::ProgramHelp(std::filesystem::path(argc > 0 ? argv[0] : "book").filename().string());
      return 0;
    }
    // A copy named temp0a0.exe replaces the file argument 1 names and ends
    // here; a start with "deltemp" removes that copy first.
    startup::SelfReplacementOutcome replacement =
        startup::RunSelfReplacementCheck(platform::OwnProgramPath(), options.argument1);
    if (replacement.end_program) {
      if (!replacement.message.empty()) TellReader(replacement.message);
      return replacement.message.empty() ? 0 : 1;
    }
    // "deltemp" asked for the clean-up, not for a page of that name.
    if (options.argument1 == startup::kCleanUpArgument) options.argument1.clear();

    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool display_named = startup::DisplayNamed(x11, wayland);
    startup::LoadedFrontEnds loaded;
    std::optional<startup::WindowFrontEnd> front_end;
    if (startup::WantsWindow(options, display_named)) front_end = LoadWindowFrontEnd(&loaded);

    switch (startup::ChooseStart(options, display_named, loaded).path) {
      case startup::StartPath::kWindow: {
        onebook_window_call call{};
        call.version = ONEBOOK_WINDOW_CALL_VERSION;
        call.argc = argc;
        call.argv = argv;
        call.argument1 = options.argument1.c_str();
        int outcome = front_end->Run(call);
        if (outcome == ONEBOOK_WINDOW_NO_DISPLAY) TellTerminal(startup::NoDisplayMessage(x11, wayland));
        return outcome == ONEBOOK_WINDOW_SHOWN ? 0 : 1;
      }
      case startup::StartPath::kBrowser:
        return ServeBook(options.argument1, true);
      case startup::StartPath::kServe:
        return ServeBook(options.argument1, false);
      case startup::StartPath::kNoDisplay:
        TellTerminal(startup::NoDisplayMessage(x11, wayland));
        return 1;
    }
    return 1;
  } catch (const std::exception& error) {
    TellTerminal(error.what());
    return 1;
  }
}
