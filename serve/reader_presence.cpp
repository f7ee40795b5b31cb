#include "serve/reader_presence.h"

#include <algorithm>

namespace onebook::serve {
namespace {

// A page may name itself with this many bytes at most, and this many pages
// are kept: a page cannot make the book hold more than that.
constexpr size_t kMaxPageIdentifier = 64;
constexpr size_t kMaxPages = 256;

}  // namespace

void ReaderPresence::Heard(std::string_view page, PageState state, Clock::time_point now) {
  Clock::duration allowance = state == PageState::kHidden    ? Clock::duration(kHiddenSilence)
                              : state == PageState::kLeaving ? Clock::duration(kLeavingSilence)
                                                             : Clock::duration(kShownSilence);
  page = page.substr(0, kMaxPageIdentifier);
  std::lock_guard guard(lock_);
  std::erase_if(deadlines_, [now](const auto& known) { return known.second <= now; });
  auto known = deadlines_.find(page);
  if (known != deadlines_.end()) {
    known->second = now + allowance;
  } else if (deadlines_.size() < kMaxPages) {
    deadlines_.emplace(std::string(page), now + allowance);
  }
}

bool ReaderPresence::Gone(Clock::time_point now) const {
  std::lock_guard guard(lock_);
  if (deadlines_.empty()) return now - start_ >= kFirstContact;
  return std::all_of(deadlines_.begin(), deadlines_.end(), [now](const auto& known) { return known.second <= now; });
}

ReaderPresence::PageState ReaderPresence::StateNamed(std::string_view value) {
  if (value == "hidden") return PageState::kHidden;
  if (value == "leaving") return PageState::kLeaving;
  return PageState::kShown;
}

}  // namespace onebook::serve
