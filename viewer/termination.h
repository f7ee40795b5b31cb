// Ending on a signal. SIGINT, SIGTERM and SIGHUP ask the viewer to end as
// the reader closing it would, and at once, whatever it is doing: showing
// a message box, starting up, extracting the book. The end action runs on
// the main thread at the first chance: in the main loop or in any loop
// nested in it (a message box, the wait for the first page, a search), or
// where a long step that returns to no loop asks (EndIfAsked).
#pragma once

#include <functional>

namespace onebook::viewer {

// Installs the handlers of the three signals; `end` runs once, on the main
// thread, and must not return (it ends the process). Until this is called
// the signals end the process as the system does by default.
void EndOnSignals(std::function<void()> end);

// Runs the end action now when one of the signals has come. For steps that
// take long without returning to a loop.
void EndIfAsked();

}  // namespace onebook::viewer
