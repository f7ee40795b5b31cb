// The main window's before-navigate handler: link commands carried out,
// CurrentPage recorded. What an address means is decided in
// link_commands.cpp; this file only acts on it.
#include <gio/gio.h>

#include <filesystem>
#include <system_error>

#include "viewer/link_commands.h"
#include "viewer/main_window.h"

namespace onebook::viewer {
namespace {

// The desktop opens it with the reader's default program for its kind; no
// shell and no command line see the address. A failure is the desktop's
// to report, as when the reader opens such a file by hand.
void OpenWithDefaultHandler(const std::string& uri) {
  GError* error = nullptr;
  g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  if (error != nullptr) g_error_free(error);
}

std::string ViewerFile() {
  std::error_code error;
  std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("/") : file.string();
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
  OpenWithDesktop = OpenWithDefaultHandler;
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
  places.viewer_mount_point = MountPointOf(ViewerFile());
  places.current_folder = CurrentFolder();
  OpenTarget target = ResolveOpenArgument(argument, places);
  if (target.kind == OpenTarget::Kind::kNothing || !OpenWithDesktop) return;
  if (target.kind == OpenTarget::Kind::kAddress) {
    OpenWithDesktop(target.value);
    return;
  }
  gchar* uri = g_filename_to_uri(target.value.c_str(), nullptr, nullptr);
  if (uri == nullptr) return;
  std::string file_uri = uri;
  g_free(uri);
  OpenWithDesktop(file_uri);
}

}  // namespace onebook::viewer
