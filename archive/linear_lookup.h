// Lookup and scan by plain search of the whole image: the behaviour the
// index must reproduce, kept for the tests, fuzz targets and benchmarks
// that hold the index to it. A book too costly to index is refused
// (EntryIndex), never searched this way.
#pragma once

#include <functional>
#include <string_view>

namespace onebook::archive {

struct PayloadLocation {
  bool found = false;  // the start key occurs
  size_t begin = 0;    // payload bytes [begin, end); empty when end <= begin
  size_t end = 0;
};

// The first start key "#1!#" + name + 0xB6 and the first end key
// "!2!#" + name, each searched from the first byte, for a name already
// upper-cased, written in its stored form (entry_format.h); nothing is
// found for a name holding a NUL byte.
PayloadLocation LocatePayloadLinear(std::string_view image, std::string_view upper_name);

// Longest name the entry scan reports. A start marker followed by a longer
// run without 0xB6 is damage, not a name: no book writer makes such names,
// and reporting them would let a small hostile file produce output
// quadratic in its size.
inline constexpr size_t kMaxEntryNameLength = 4096;

// The entry scan over the image, one marker at a time: every start marker
// at a position up to size - 11, the first skipped, each later one reported
// with the bytes up to the next 0xB6, trimmed of bytes 0x20 or less, as the
// name they stand for (entry_format.h). A marker with no 0xB6 after it, or
// one further than kMaxEntryNameLength, is skipped, and so is a name
// holding a NUL byte.
void EntryScanLinear(std::string_view image, const std::function<void(std::string_view)>& name);
// The same, each name with its own payload: from after its 0xB6 up to the
// first end marker from there on, when that is followed by the name's
// stored bytes; empty otherwise.
void EntryScanLinear(std::string_view image,
                     const std::function<void(std::string_view, const PayloadLocation&)>& entry);

}  // namespace onebook::archive
