#include "archive/entry_index.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/entry_format.h"
#include "archive/marker_search.h"
#include "platform/mapped_file.h"

namespace onebook::archive {
namespace {

// The marker search hands pages back in slices of this size.
constexpr size_t kScanSlice = size_t{32} << 20;

}  // namespace

EntryIndex::EntryIndex(std::string_view image, const platform::MappedFile* file) : image_(image) {
  // Texts after markers are hashed and compared once each while indexing;
  // in a real book they are the entry names, a tiny part of the image.
  budget_ = image.size() + (uint64_t{1} << 20);
  FindMarkers(image, file);
  IndexStartMarkers();
  IndexEndMarkers();
}

void EntryIndex::Spend(uint64_t bytes) {
  if (bytes > budget_)
    throw BookRefusedError("the book cannot be read: its archive markers overlap too much to be indexed");
  budget_ -= bytes;
}

void EntryIndex::FindMarkers(std::string_view image, const platform::MappedFile* file) {
  bool within_limit = true;
  for (size_t slice = 0; slice < image.size() && within_limit; slice += kScanSlice) {
    size_t end = std::min(image.size(), slice + kScanSlice);
    within_limit = ForEachMarker(
        image, slice, end,
        [&](size_t position) {
          start_markers_.push_back({position, npos});
          return start_markers_.size() + end_markers_.size() <= kMaxMarkers;
        },
        [&](size_t position) {
          end_markers_.push_back(position);
          return start_markers_.size() + end_markers_.size() <= kMaxMarkers;
        });
    if (file != nullptr) file->DropPages(slice, end - slice);
  }
  if (!within_limit)
    throw BookRefusedError("the book cannot be read: it holds more than " + std::to_string(kMaxMarkers) +
                           " archive markers");
  // The terminators serve the entry scan as well as the index. The search for the next 0xB6 resumes where the last one ended, so
  // the whole pass reads each byte at most once.
  size_t terminator = npos;
  bool searched_to_end = false;
  for (StartSite& marker : start_markers_) {
    size_t name = marker.position + kMarkerLength;
    if ((terminator == npos || terminator < name) && !searched_to_end) {
      const void* hit = name < image.size()
                            ? std::memchr(image.data() + name, static_cast<unsigned char>(kNameTerminator),
                                          image.size() - name)
                            : nullptr;
      terminator = hit ? static_cast<size_t>(static_cast<const char*>(hit) - image.data()) : npos;
      searched_to_end = hit == nullptr;
    }
    marker.terminator = terminator != npos && terminator >= name ? terminator : npos;
  }
}

void EntryIndex::IndexStartMarkers() {
  for (const StartSite& marker : start_markers_) {
    if (marker.terminator == npos) continue;  // no key can end here
    size_t name = marker.position + kMarkerLength;
    Spend(marker.terminator - name);
    start_names_[image_.substr(name, marker.terminator - name)].push_back(marker.position);
  }
}

void EntryIndex::IndexEndMarkers() {
  auto next_start = start_markers_.begin();
  for (uint64_t position : end_markers_) {
    size_t run = position + kMarkerLength;
    while (next_start != start_markers_.end() && next_start->position < run) ++next_start;
    size_t run_end = next_start == start_markers_.end() ? image_.size() : next_start->position;
    Spend(run_end - run);
    auto [it, added] = end_runs_.try_emplace(image_.substr(run, run_end - run));
    it->second.push_back(position);
    if (added) sorted_end_runs_.push_back(it->first);
  }
  std::sort(sorted_end_runs_.begin(), sorted_end_runs_.end());
}

size_t EntryIndex::FindStartKey(std::string_view upper_name) const {
  // The text after a marker, up to its first 0xB6, must be the name up to
  // the name's own first 0xB6 (a name may hold that byte, a stored one not).
  size_t cut = upper_name.find(kNameTerminator);
  auto candidates = start_names_.find(upper_name.substr(0, cut));
  if (candidates == start_names_.end()) return npos;
  if (cut == std::string_view::npos) return candidates->second.front();
  size_t key_end = kMarkerLength + upper_name.size() + 1;
  for (uint64_t position : candidates->second) {
    if (image_.size() - position < key_end) break;
    if (image_.substr(position + kMarkerLength, upper_name.size()) == upper_name &&
        image_[position + key_end - 1] == kNameTerminator)
      return position;
  }
  return npos;
}

size_t EntryIndex::FindEndMarkerFrom(size_t position) const {
  auto it = std::lower_bound(end_markers_.begin(), end_markers_.end(), uint64_t{position});
  return it == end_markers_.end() ? npos : static_cast<size_t>(*it);
}

size_t EntryIndex::FindEndKey(std::string_view upper_name) const {
  if (end_markers_.empty()) return npos;
  if (upper_name.empty()) return end_markers_.front();
  size_t best = npos;
  // Either the name is a leading part of the run after a marker...
  for (auto it = std::lower_bound(sorted_end_runs_.begin(), sorted_end_runs_.end(), upper_name);
       it != sorted_end_runs_.end() && it->starts_with(upper_name); ++it)
    best = std::min<size_t>(best, end_runs_.at(*it).front());
  // ...or the run is shorter and the name goes on into the start marker that
  // ends it. Then the name's first `length` bytes are the run, and what
  // follows in the name begins like a start marker.
  std::string_view marker = StartMarker();
  for (size_t length = 0; length < upper_name.size(); ++length) {
    std::string_view tail = upper_name.substr(length, kMarkerLength);
    if (marker.substr(0, tail.size()) != tail) continue;
    auto candidates = end_runs_.find(upper_name.substr(0, length));
    if (candidates == end_runs_.end()) continue;
    for (uint64_t position : candidates->second) {
      if (position >= best) break;
      if (image_.size() - position - kMarkerLength >= upper_name.size() &&
          image_.substr(position + kMarkerLength, upper_name.size()) == upper_name) {
        best = position;
        break;
      }
    }
  }
  return best;
}

}  // namespace onebook::archive
