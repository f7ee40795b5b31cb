// A repeating timer on the main loop, switched by an enabled flag: the
// timer of the page turning. Enabling a running timer leaves it running
// (it does not restart the interval); an interval of 0 never ticks.
#pragma once

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

#include "platform/gobject_handle.h"

namespace onebook::viewer {

class IntervalTimer {
 public:
  IntervalTimer() = default;
  IntervalTimer(const IntervalTimer&) = delete;
  IntervalTimer& operator=(const IntervalTimer&) = delete;

  std::function<void()> OnTimer;

  // Milliseconds; 0 or less: no ticks. A new interval restarts a running
  // timer's count.
  void set_interval(int64_t milliseconds) {
    interval_ = std::max<int64_t>(milliseconds, 0);
    Restart();
  }
  int64_t interval() const { return interval_; }

  void set_enabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Restart();
  }
  bool enabled() const { return enabled_; }
  // Whether ticks will come: enabled with a positive interval.
  bool ticking() const { return source_.active(); }

 private:
  void Restart() {
    source_.reset();
    if (!enabled_ || interval_ <= 0) return;
    // The main loop counts milliseconds in 32 bits: longer intervals are cut
    // to about 49 days.
    auto period = static_cast<unsigned int>(std::min<int64_t>(interval_, std::numeric_limits<unsigned int>::max()));
    source_ = platform::SourceId(g_timeout_add(period, Tick, this));
  }

  static gboolean Tick(gpointer self) {
    auto* timer = static_cast<IntervalTimer*>(self);
    if (timer->OnTimer) timer->OnTimer();
    return G_SOURCE_CONTINUE;
  }

  int64_t interval_ = 0;
  bool enabled_ = false;
  platform::SourceId source_;
};

}  // namespace onebook::viewer
