#include "navigation/launch_pace.h"

#include <gtest/gtest.h>

namespace onebook::navigation {
namespace {

constexpr std::int64_t kSecond = 1'000'000;

TEST(LaunchPace, ALaunchGoesWhileFewerThanTheLimitWentWithinTheSpan) {
  struct Case {
    RecentLaunches recent;
    std::int64_t now;
    bool launch;
    RecentLaunches kept;
  } cases[] = {
      {{}, 0, true, {0}},
      {{0}, 100'000, true, {0, 100'000}},  // two in quick succession: a page opening a file and an address
      {{0, 100'000}, 200'000, false, {0, 100'000}},
      {{0, 100'000}, kLaunchSpan - 1, false, {0, 100'000}},
      // The first has just left the span: its place is free again.
      {{0, 100'000}, kLaunchSpan, true, {100'000, kLaunchSpan}},
      {{0, 100'000}, 60 * kSecond, true, {60 * kSecond}},
      // A launch recorded later than now counts as within the span.
      {{9 * kSecond, 10 * kSecond}, kSecond, false, {9 * kSecond, 10 * kSecond}},
  };
  for (const Case& c : cases) {
    LaunchDecision decision = DecideLaunch(c.recent, c.now);
    EXPECT_EQ(decision.launch, c.launch) << c.now;
    EXPECT_EQ(decision.recent, c.kept) << c.now;
  }
}

TEST(LaunchPace, ABurstOfRequestsLaunchesTwiceASpan) {
  // 300 a second for 12 seconds: 3,600 requests.
  RecentLaunches recent;
  std::vector<std::int64_t> launched;
  for (std::int64_t now = 0; now < 12 * kSecond; now += kSecond / 300) {
    LaunchDecision decision = DecideLaunch(recent, now);
    if (decision.launch) launched.push_back(now);
    recent = std::move(decision.recent);
    ASSERT_LE(recent.size(), kLaunchesPerSpan);
  }
  // The first two requests, then one more each time a launch leaves the span.
  ASSERT_EQ(launched.size(), 6u);
  EXPECT_EQ(launched[0], 0);
  EXPECT_EQ(launched[1], kSecond / 300);
  for (size_t i = 2; i < launched.size(); ++i) {
    EXPECT_GE(launched[i] - launched[i - 2], kLaunchSpan) << i;
    EXPECT_LT(launched[i] - launched[i - 2], kLaunchSpan + kSecond / 300) << i;
  }
}

}  // namespace
}  // namespace onebook::navigation
