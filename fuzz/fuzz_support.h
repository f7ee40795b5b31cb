// What every fuzz target shares: a check that turns a broken promise into a
// crash libFuzzer records, and small books made in memory.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace onebook::fuzzing {

// A reader broke one of its documented promises on this input. Aborting
// makes libFuzzer keep the input as a crash.
[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition)                                                    \
  do {                                                                           \
    if (!(condition)) ::onebook::fuzzing::Broken(#condition, __FILE__, __LINE__); \
  } while (false)

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Small books made in memory, as the tests make them.
using testing::Entry;
using testing::RawEntry;
inline std::string StandInViewer() { return testing::FakeViewer(); }

}  // namespace onebook::fuzzing
