// Opening a file or an address with the desktop's default handler.
#pragma once

#include <functional>
#include <string>

namespace onebook::platform {

// The URI the desktop is asked to open for `text` (UTF-8): an address with
// a scheme ("https://...", "mailto:...") as it stands, anything else as a
// file path, relative paths taken from the current folder.
std::string ShellTargetUri(const std::string& text);

// Opens `text` with the desktop's default handler for it; nothing happens
// for an empty text. Whether the desktop manages is not examined: whatever
// it reports is its own.
void OpenWithShell(const std::string& text);

// Tests replace the desktop with a recorder of the URIs it is asked to
// open; an empty function restores the desktop.
void SetShellLauncher(std::function<void(const std::string& uri)> launcher);

}  // namespace onebook::platform
