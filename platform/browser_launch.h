// Opening an address in the reader's web browser, without GUI libraries:
// the command $BROWSER names, else the desktop's handler (xdg-open). What
// the window opens with the desktop goes through desktop_open.h instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace onebook::platform {

// The commands to try, in order, to open `address`: each of the commands
// `browser_variable` lists (separated by ":", empty ones skipped; each
// split into words at blanks, "%s" in a word standing for the address,
// which is added as the last word when no word holds one), then xdg-open.
std::vector<std::vector<std::string>> BrowserCommands(std::string_view browser_variable, const std::string& address);

// Starts the first of those commands (with $BROWSER's value) that can be
// started, without a shell and without waiting for it. False when none
// could be started.
bool OpenInBrowser(const std::string& address);

}  // namespace onebook::platform
