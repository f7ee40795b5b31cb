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

#include "archive/entry_format.h"
#include "archive/zlib_codec.h"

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

// A stand-in for the viewer's executable: the start marker once, then a
// zero byte, as the real viewer holds it.
inline std::string StandInViewer() {
  std::string viewer = "\x7f" "ELF stand-in viewer ";
  viewer.append(archive::StartMarker());
  viewer.push_back('\0');
  viewer.append(" code\n");
  return viewer;
}

// One entry as the book writer lays it out, the payload taken as given.
inline std::string RawEntry(std::string_view name, std::string_view payload) {
  return archive::EntryHead(name) + std::string(payload) + archive::EntryTail(name);
}

inline std::string Entry(std::string_view name, std::string_view content) {
  return RawEntry(name, archive::DeflateBuffer(content, Z_BEST_COMPRESSION, Z_DEFAULT_STRATEGY));
}

}  // namespace onebook::fuzzing
