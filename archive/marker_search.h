// Finding the archive's markers in an image: the one loop both the index
// and the plain entry scan walk the image with.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

namespace onebook::archive {

// Both markers end in "#" and differ only in the three bytes before it, so
// one memchr pass for "#" (fast: the byte is rare in text and in
// compressed data alike) finds every marker of either kind. Calls
// start(position) or found_end(position) for each marker that starts in
// [begin, end), in increasing order, overlapping ones included; stops early
// when a callback says so.
template <typename Start, typename End>
bool ForEachMarker(std::string_view image, size_t begin, size_t end, Start start, End found_end) {
  const char* base = image.data();
  // The last byte of a marker starting at p stands at p + 3.
  size_t from = begin + 3;
  size_t stop = std::min(image.size(), end + 3);
  while (from < stop) {
    const void* hit = std::memchr(base + from, '#', stop - from);
    if (hit == nullptr) break;
    size_t last = static_cast<size_t>(static_cast<const char*>(hit) - base);
    size_t position = last - 3;
    if (base[position + 2] == '!') {
      if (base[position] == '#' && base[position + 1] == '1') {
        if (!start(position)) return false;
      } else if (base[position] == '!' && base[position + 1] == '2') {
        if (!found_end(position)) return false;
      }
    }
    from = last + 1;
  }
  return true;
}

}  // namespace onebook::archive
