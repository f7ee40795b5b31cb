/*
 * Answers name lookups and entry scans by searching the image's bytes directly, keeping nothing
 * between calls. A lookup builds both keys from the name and searches for each independently. Both
 * public scans share one walker, which passes each name to the callback as soon as it is found.
 */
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
  PayloadLocation location;
  if (!CanBeEntryName(upper_name)) return location;
  std::string start_key = EntryHead(upper_name);
  size_t start = Find(image, start_key);
  if (start == std::string_view::npos) return location;
  location.found = true;
  location.begin = location.end = start + start_key.size();
  // This search also starts at byte 0, so its hit may lie before the payload. With a 6-byte start
  // key at 100, begin is 106; an end key at 40 is ignored, leaving the entry found but empty.
  size_t end = Find(image, EntryTail(upper_name));
  if (end != std::string_view::npos && end > location.begin) location.end = end;
  return location;
}

namespace {

// The scan, with each entry's own payload found only when `with_payload`.
void ScanLinear(std::string_view image, bool with_payload,
                const std::function<void(std::string_view, const PayloadLocation&)>& entry) {
  if (image.size() <= 10) return;
  // The size check above keeps this from wrapping: 11 bytes give 0, so only position 0 is tested.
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
        // The extra byte leaves room for the terminator after a name of exactly 4096 bytes; the
        // minimum keeps memchr inside the image.
        size_t window = std::min(image.size() - begin, kMaxEntryNameLength + 1);
        const void* terminator = std::memchr(image.data() + begin, 0xB6, window);
        if (terminator == nullptr) return true;
        size_t length = static_cast<size_t>(static_cast<const char*>(terminator) - image.data()) - begin;
        std::string_view stored = image.substr(begin, length);
        std::string_view trimmed = text::TrimControlAndBlank(stored);
        if (!CanBeEntryName(trimmed)) return true;
        PayloadLocation payload{true, begin + length + 1, begin + length + 1};
        size_t end = with_payload ? image.find(EndMarker(), payload.begin) : std::string_view::npos;
        // Compares the untrimmed bytes, since trimming applies only to the reported name. Near the
        // image's end substr comes back shorter, so the comparison fails and the payload stays
        // empty.
        if (end != std::string_view::npos && image.substr(end + kMarkerLength, stored.size()) == stored)
          payload.end = end;
        entry(EntryNameOfStored(trimmed), payload);
        return true;
      },
      [](size_t) { return true; });
}

}  // namespace

void EntryScanLinear(std::string_view image, const std::function<void(std::string_view)>& name) {
  ScanLinear(image, false, [&](std::string_view entry, const PayloadLocation&) { name(entry); });
}

void EntryScanLinear(std::string_view image,
                     const std::function<void(std::string_view, const PayloadLocation&)>& entry) {
  ScanLinear(image, true, entry);
}

}  // namespace onebook::archive
