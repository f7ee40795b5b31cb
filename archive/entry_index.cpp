#include "archive/entry_index.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "archive/entry_format.h"
#include "archive/linear_lookup.h"
#include "archive/marker_search.h"
#include "platform/mapped_file.h"

namespace onebook::archive {
namespace {

// The marker search reads the image in slices of this size, each with a
// tail after it long enough that a marker starting in the slice is seen
// whole, with the longest name an entry scan reports and its 0xB6.
constexpr size_t kScanSlice = size_t{1} << 20;
constexpr size_t kSliceTail = kMarkerLength + kMaxEntryNameLength + 1;
// Copies of texts after markers are kept in blocks of this size; a longer
// text stays a view of the image (no real book has one).
constexpr size_t kCopyBlock = size_t{64} << 10;
static_assert(kMaxEntryNameLength <= kCopyBlock);

}  // namespace

EntryIndex::EntryIndex(std::string_view image, const platform::MappedFile* file)
    : image_(image), keeps_copies_(file != nullptr) {
  // Texts after markers are hashed and compared once each while indexing;
  // in a real book they are the entry names, a tiny part of the image.
  budget_ = image.size() + (uint64_t{1} << 20);
  FindMarkers(file);
  IndexStartMarkers();
  IndexEndMarkers();
}

void EntryIndex::Spend(uint64_t bytes) {
  if (bytes > budget_)
    throw BookRefusedError("the book cannot be read: its archive markers overlap too much to be indexed");
  budget_ -= bytes;
}

void EntryIndex::FindMarkers(const platform::MappedFile* file) {
  std::string buffer;  // the slice read from the file; its storage serves every slice
  Slice slice;
  bool within_limit = true;
  auto within = [&] { return start_markers_.size() + end_markers_.size() <= kMaxMarkers; };
  for (size_t begin = 0; begin < image_.size() && within_limit; begin += kScanSlice) {
    const size_t end = std::min(image_.size(), begin + kScanSlice);
    const size_t reach = std::min(image_.size(), end + kSliceTail);
    slice = {begin, file != nullptr ? file->CopyOut(begin, reach - begin, buffer) : image_.substr(begin, reach - begin)};
    within_limit = ForEachMarker(
        slice.bytes, 0, end - begin,
        [&](size_t at) {
          AddStartMarker(begin + at, slice);
          return within();
        },
        [&](size_t at) {
          end_markers_.push_back(begin + at);
          return within();
        });
  }
  if (!within_limit)
    throw BookRefusedError("the book cannot be read: it holds more than " + std::to_string(kMaxMarkers) +
                           " archive markers");
  EndRunsBefore(image_.size(), slice);
}

void EntryIndex::AddStartMarker(size_t position, const Slice& slice) {
  EndRunsBefore(position, slice);
  const size_t name = position + kMarkerLength;
  const size_t terminator = TerminatorFrom(name, slice);
  start_markers_.push_back(
      {position, terminator, terminator == npos ? std::string_view() : TextBetween(name, terminator, slice)});
}

// The start marker at `position` ends the runs of the end markers that end
// at or before it and have no run yet.
void EntryIndex::EndRunsBefore(size_t position, const Slice& slice) {
  for (; runs_ended_ < end_markers_.size() && end_markers_[runs_ended_] + kMarkerLength <= position; ++runs_ended_)
    end_runs_text_.push_back(TextBetween(end_markers_[runs_ended_] + kMarkerLength, position, slice));
}

// The first 0xB6 at or after `name`, or npos. The search resumes where the
// last one ended, so the whole pass reads each byte at most once; it reads
// the slice as far as that goes, and the image after it.
size_t EntryIndex::TerminatorFrom(size_t name, const Slice& slice) {
  if (!searched_to_end_ && (last_terminator_ == npos || last_terminator_ < name)) {
    const size_t slice_end = slice.begin + slice.bytes.size();
    last_terminator_ = npos;
    for (size_t from = name; from < image_.size() && last_terminator_ == npos;) {
      const bool in_slice = from >= slice.begin && from < slice_end;
      const std::string_view bytes = in_slice ? slice.bytes.substr(from - slice.begin) : image_.substr(from);
      const void* hit = std::memchr(bytes.data(), static_cast<unsigned char>(kNameTerminator), bytes.size());
      if (hit != nullptr) last_terminator_ = from + static_cast<size_t>(static_cast<const char*>(hit) - bytes.data());
      from += bytes.size();
    }
    searched_to_end_ = last_terminator_ == npos;
  }
  return last_terminator_ != npos && last_terminator_ >= name ? last_terminator_ : npos;
}

// The bytes [begin, end) of the image, paid for from the budget: a copy
// when the slice holds them and the texts are kept as copies, else a view
// of the image.
std::string_view EntryIndex::TextBetween(size_t begin, size_t end, const Slice& slice) {
  Spend(end - begin);
  const bool in_slice = begin >= slice.begin && end <= slice.begin + slice.bytes.size();
  if (!keeps_copies_ || !in_slice || end - begin > kMaxEntryNameLength) return image_.substr(begin, end - begin);
  return Keep(slice.bytes.substr(begin - slice.begin, end - begin));
}

std::string_view EntryIndex::Keep(std::string_view text) {
  if (copies_.empty() || kCopyBlock - last_copy_used_ < text.size()) {
    copies_.push_back(std::make_unique_for_overwrite<char[]>(kCopyBlock));
    last_copy_used_ = 0;
  }
  char* copy = copies_.back().get() + last_copy_used_;
  std::memcpy(copy, text.data(), text.size());
  last_copy_used_ += text.size();
  return {copy, text.size()};
}

void EntryIndex::IndexStartMarkers() {
  for (const StartSite& marker : start_markers_)
    if (marker.terminator != npos) start_names_[marker.text].push_back(marker.position);  // else no key ends here
}

void EntryIndex::IndexEndMarkers() {
  for (size_t i = 0; i < end_markers_.size(); ++i) {
    auto [it, added] = end_runs_.try_emplace(end_runs_text_[i]);
    it->second.push_back(end_markers_[i]);
    if (added) sorted_end_runs_.push_back(it->first);
  }
  end_runs_text_ = {};  // the map holds the same views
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
