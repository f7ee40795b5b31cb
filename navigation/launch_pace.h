// How often link commands may launch programs. A page's script can ask for
// an OPEN# hundreds of times a second; the desktop is asked to open at most
// a few things within any few seconds, and the rest are dropped. Decided
// without a display; the main window's before-navigate handler
// (viewer/link_commands_window.cpp) keeps the record and asks here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace onebook::navigation {

// At most so many launches within any span of so many microseconds: a link
// clicked now and then, or a page that opens a file or two as it loads,
// launches every time; a burst launches twice, then twice a span.
inline constexpr std::size_t kLaunchesPerSpan = 2;
inline constexpr std::int64_t kLaunchSpan = 5'000'000;

// When the latest launches went, oldest first, in microseconds of a clock
// that never goes back; at most kLaunchesPerSpan of them.
using RecentLaunches = std::vector<std::int64_t>;

struct LaunchDecision {
  bool launch = false;
  RecentLaunches recent;  // the record to keep after this request
};

// Whether a launch asked for at `now` goes. A launch leaves the span once
// kLaunchSpan has passed since it went; one recorded later than `now` (no
// such clock) counts as within it.
LaunchDecision DecideLaunch(const RecentLaunches& recent, std::int64_t now);

}  // namespace onebook::navigation
