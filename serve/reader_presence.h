// Whether anyone still reads the book in a browser. The reader page sends
// a heartbeat every few seconds; a browser says nothing when a page is
// closed, so the book ends once every page has fallen silent.
//
// Browsers slow the timers of a page that is not shown, down to once a
// minute for one hidden for a while. A page says in its heartbeat whether
// it is shown, and a hidden one is given longer; a page being closed says
// so, and is then given the time a reload takes to send the next.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace onebook::serve {

class ReaderPresence {
 public:
  using Clock = std::chrono::steady_clock;

  // How long a page may stay silent, by what it said last.
  static constexpr std::chrono::seconds kShownSilence{30};
  static constexpr std::chrono::seconds kHiddenSilence{180};
  static constexpr std::chrono::seconds kLeavingSilence{30};
  // How long the browser may take to show the page at all.
  static constexpr std::chrono::seconds kFirstContact{120};

  enum class PageState { kShown, kHidden, kLeaving };

  explicit ReaderPresence(Clock::time_point start = Clock::now()) : start_(start) {}

  // A heartbeat of the page `page` (an identifier the page chose) at `now`.
  void Heard(std::string_view page, PageState state, Clock::time_point now = Clock::now());

  // True once every page has been silent past its allowance, or no page
  // came within kFirstContact of the start.
  bool Gone(Clock::time_point now = Clock::now()) const;

  // The state a heartbeat's "state" value names; kShown for anything else.
  static PageState StateNamed(std::string_view value);

 private:
  Clock::time_point start_;
  mutable std::mutex lock_;
  std::map<std::string, Clock::time_point, std::less<>> deadlines_;
};

}  // namespace onebook::serve
