#include "platform/desktop_open.h"

#include <gio/gio.h>

#include "platform/gobject_handle.h"
#include "text/address_text.h"

namespace onebook::platform {

namespace {

std::function<void(const std::string&)>& Launcher() {
  static std::function<void(const std::string&)> launcher;
  return launcher;
}

// One letter before the colon is a drive letter, not a scheme.
bool HasScheme(const std::string& address) { return text::SchemeOf(address).size() > 1; }

}  // namespace

std::string ShellTargetUri(const std::string& text) {
  if (HasScheme(text)) return text;
  auto file = platform::GObjectHandle<GFile>::Adopt(g_file_new_for_path(text.c_str()));
  char* uri = g_file_get_uri(file.get());
  std::string result = uri != nullptr ? uri : "";
  g_free(uri);
  return result;
}

void OpenWithShell(const std::string& text) {
  if (text.empty()) return;
  const std::string uri = ShellTargetUri(text);
  if (Launcher()) {
    Launcher()(uri);
    return;
  }
  // The result is the desktop's business: a handler that is missing or
  // fails shows its own complaint, if any.
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

void SetShellLauncher(std::function<void(const std::string& uri)> launcher) { Launcher() = std::move(launcher); }

}  // namespace onebook::platform
