// The main window's before-navigate handler: link commands carried out,
// CurrentPage recorded. What an address means is decided in
// link_commands.cpp; this file only acts on it.
#include <filesystem>
#include <system_error>

#include "about/open_with_shell.h"
#include "platform/file_system.h"
#include "viewer/link_commands.h"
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
  WebBrowser1().BeforeNavigate2 = [this](const std::string& url, bool& cancel) {
    webbrowser1BeforeNavigate2(url, cancel);
  };
  // The desktop opens it with the reader's default program for its kind; no
  // shell and no command line see the address.
  OpenWithDesktop = about::OpenWithShell;
}

void TBB1::webbrowser1BeforeNavigate2(const std::string& url, bool& cancel) {
  LinkDecision decision = DecideLinkAddress(url);
  if (!decision.is_command) {
    CurrentPage = std::move(decision.current_page);
    return;
  }
  cancel = true;
  // Commands come from the book's own pages only. The page asking is the
  // page shown (or, for the viewer's own navigations, the address being
  // opened, which WebKit reports from the moment the load is asked for).
  if (!IsBookOwnPage(WebBrowser1().LocationURL(), BaseLocation)) return;
  try {
    switch (decision.command) {
      case LinkCommand::kShow: ShowMessage(encoding().ToDisplay(decision.argument)); break;
      case LinkCommand::kOpen: OpenLinkArgument(decision.argument); break;
      case LinkCommand::kExit: SpeedButton9Click(); break;
      case LinkCommand::kFind: SpeedButton6Click(); break;
      case LinkCommand::kContents: SpeedButton12Click(); break;
      case LinkCommand::kPrint: SpeedButton7Click(); break;
      case LinkCommand::kNone: break;
    }
  } catch (const std::exception&) {
    // The browser is mid-navigation: whatever went wrong, the link is
    // cancelled and the viewer goes on.
  }
}

void TBB1::OpenLinkArgument(const std::string& argument) {
  OpenPlaces places;
  places.viewer_mount_point = platform::MountPointOf(ViewerFile());
  places.current_folder = CurrentFolder();
  OpenTarget target = ResolveOpenArgument(argument, places);
  if (target.kind == OpenTarget::Kind::kNothing || !OpenWithDesktop) return;
  // An address goes as it is, a file by its file:// address.
  OpenWithDesktop(about::ShellTargetUri(target.value));
}

}  // namespace onebook::viewer
