// What the GTK 4 tests share: turning GTK's main loop until something holds.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace onebook::testing {

// Runs the main loop until `done` holds or `seconds` have passed; whether
// it held.
inline bool TurnLoopUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Never blocks in the loop: conditions outside GLib's view (another
    // process, the X server) are looked at again every millisecond.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

}  // namespace onebook::testing
