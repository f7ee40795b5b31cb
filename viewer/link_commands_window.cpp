// The main window's before-navigate handler: link commands carried out,
// CurrentPage recorded. What an address means is decided in
// link_commands.cpp; this file only acts on it.
#include <filesystem>
#include <system_error>

#include "platform/desktop_open.h"
#include "platform/file_system.h"
#include "navigation/launch_pace.h"
#include "navigation/link_commands.h"
#include "viewer/main_window.h"

namespace onebook::viewer {
namespace {

std::string ViewerFile() {
  std::string file = platform::OwnProgramPath();
  return file.empty() ? std::string("/") : file;
}

std::string CurrentFolder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string("/") : folder.string();
}

}  // namespace

void TBB1::ConnectLinkCommands() {
  WebBrowser1().BeforeNavigate2 = [this](const std::string& url, bool from_book, bool& cancel) {
    webbrowser1BeforeNavigate2(url, from_book, cancel);
  };
  // The desktop opens it with the reader's default program for its kind; no
  // shell and no command line see the address.
  OpenWithDesktop = platform::OpenWithShell;
}

void TBB1::webbrowser1BeforeNavigate2(const std::string& url, bool from_book, bool& cancel) {
  navigation::LinkDecision decision = navigation::DecideLinkAddress(url);
  if (!decision.is_command) {
    CurrentPage = std::move(decision.current_page);
    return;
  }
  cancel = true;
  // Commands come from the viewer and the book's own documents only: a page
  // from elsewhere, shown or framed, could otherwise make the viewer open
  // files on the reader's machine.
  if (!from_book) return;
  // A book made from an EPUB or a help project has them off unless its
  // author turned them on: the navigation is refused all the same.
  if (!settings().link_commands) return;
  try {
    switch (decision.command) {
      case navigation::LinkCommand::kShow:
        // One message box at a time: a page that asks again while one is
        // open, its own or the window's, is not heard.
        if (!message_box_open_) ShowMessage(encoding().ToDisplay(decision.argument));
        break;
      case navigation::LinkCommand::kOpen: OpenLinkArgument(decision.argument); break;
      case navigation::LinkCommand::kExit: SpeedButton9Click(); break;
      case navigation::LinkCommand::kFind: SpeedButton6Click(); break;
      case navigation::LinkCommand::kContents: SpeedButton12Click(); break;
      case navigation::LinkCommand::kPrint: SpeedButton7Click(); break;
      case navigation::LinkCommand::kNone: break;
    }
  } catch (const std::exception&) {
    // The browser is mid-navigation: whatever went wrong, the link is
    // cancelled and the viewer goes on.
  }
}

void TBB1::OpenLinkArgument(const std::string& argument) {
  navigation::OpenPlaces places;
  places.viewer_mount_point = platform::MountPointOf(ViewerFile());
  places.current_folder = CurrentFolder();
  navigation::OpenTarget target = navigation::ResolveOpenArgument(argument, places);
  if (target.kind == navigation::OpenTarget::Kind::kNothing || !OpenWithDesktop) return;
  // A page asking hundreds of times a second launches a few times at most.
  navigation::LaunchDecision pace = navigation::DecideLaunch(recent_launches_, g_get_monotonic_time());
  recent_launches_ = std::move(pace.recent);
  if (!pace.launch) return;
  // An address goes as it is, a file by its file:// address.
  OpenWithDesktop(platform::ShellTargetUri(target.value));
}

}  // namespace onebook::viewer
