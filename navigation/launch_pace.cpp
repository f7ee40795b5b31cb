#include "navigation/launch_pace.h"

#include <algorithm>

namespace onebook::navigation {

LaunchDecision DecideLaunch(const RecentLaunches& recent, std::int64_t now) {
  LaunchDecision decision;
  // Only the launches still within the span count, and only they are kept.
  std::copy_if(recent.begin(), recent.end(), std::back_inserter(decision.recent),
               [now](std::int64_t went) { return now < went || now - went < kLaunchSpan; });
  decision.launch = decision.recent.size() < kLaunchesPerSpan;
  if (decision.launch) decision.recent.push_back(now);
  return decision;
}

}  // namespace onebook::navigation
