#include "archive/linear_lookup.h"

#include <cstring>
#include <string>

#include "archive/entry_format.h"
#include "archive/marker_search.h"
#include "text/ascii.h"

namespace onebook::archive {
namespace {

size_t Find(std::string_view image, std::string_view key) {
  if (key.size() > image.size()) return std::string_view::npos;
  const void* hit = memmem(image.data(), image.size(), key.data(), key.size());
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - image.data())
             : std::string_view::npos;
}

}  // namespace

PayloadLocation LocatePayloadLinear(std::string_view image, std::string_view upper_name) {
  std::string start_key(StartMarker());
  start_key.append(upper_name).push_back(kNameTerminator);
  PayloadLocation location;
  size_t start = Find(image, start_key);
  if (start == std::string_view::npos) return location;
  location.found = true;
  location.begin = location.end = start + start_key.size();
  std::string end_key(EndMarker());
  end_key.append(upper_name);
  size_t end = Find(image, end_key);
  if (end != std::string_view::npos && end > location.begin) location.end = end;
  return location;
}

void EntryScanLinear(std::string_view image, const std::function<void(std::string_view)>& name) {
  if (image.size() <= 10) return;
  const size_t last = image.size() - 11;  // the last position the scan tests
  bool first = true;
  ForEachMarker(
      image, 0, last + 1,
      [&](size_t position) {
        if (first) {
          first = false;
          return true;
        }
        size_t begin = position + kMarkerLength;
        size_t window = std::min(image.size() - begin, kMaxEntryNameLength + 1);
        const void* terminator = std::memchr(image.data() + begin, 0xB6, window);
        if (terminator != nullptr) {
          size_t length = static_cast<size_t>(static_cast<const char*>(terminator) - image.data()) - begin;
          name(text::TrimControlAndBlank(image.substr(begin, length)));
        }
        return true;
      },
      [](size_t) { return true; });
}

}  // namespace onebook::archive
