// The window front ends this program carries inside its own executable,
// each loaded from memory only when the book is to be shown in a window.
#pragma once

#include <string>

#include "platform/memory_library.h"
#include "startup/front_end_choice.h"
#include "startup/front_end_call.h"

namespace onebook::startup {

class WindowFrontEnd {
 public:
  // Loads the front end from the bytes in this program. Not loaded when
  // the program carries none of that kind, when the machine lacks one of
  // the libraries it needs, or when it does not export its entry.
  static WindowFrontEnd Load(FrontEnd which);

  bool loaded() const { return run_ != nullptr; }
  const std::string& reason() const { return reason_; }
  // Hands the start over to the front end; returns its
  // onebook_window_outcome. Only for a loaded one.
  int Run(const onebook_window_call& call) const { return run_(&call); }

 private:
  onebook_window_run_function run_ = nullptr;
  std::string reason_;
};

}  // namespace onebook::startup
