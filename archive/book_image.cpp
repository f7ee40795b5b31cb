/*
 * Opens a book over one run of bytes, mapped or held in memory, and reads entries out of it
 * through an index of its markers. Lookups by name go through LocateEntry to a payload range,
 * which is then inflated. Scans go through ForEachScannedSite instead, which walks the start
 * markers in order and feeds the ForEach methods. The index and the views handed out point into
 * the image's bytes, so those must stay in place as long as the image is used.
 */
#include "archive/book_image.h"

#include <unordered_set>

#include "archive/entry_format.h"
#include "text/ascii.h"

namespace onebook::archive {
namespace {

// Hands `visit` the name a scanned one stands for, or `refused` (when
// given) a name holding a NUL byte, which is no entry name.
template <typename Visit>
void VisitName(std::string_view stored, const BookImage::NameVisit& refused, Visit&& visit) {
  // Tested before decoding, so a name holding a NUL byte reaches only `refused`, never `visit`.
  if (!CanBeEntryName(stored)) {
    if (refused) refused(stored);
  } else if (IsEncodedEntryName(stored)) {
    visit(std::string_view(EntryNameOfStored(stored)));
  } else {
    visit(stored);
  }
}

}  // namespace

BookImage BookImage::Open(const std::string& path) {
  BookImage image;
  image.file_ = std::make_unique<platform::MappedFile>(path);
  image.bytes_ = image.file_->bytes();
  image.BuildIndex();
  return image;
}

BookImage BookImage::FromBytes(std::string bytes) {
  BookImage image;
  // Held through a pointer so that moving the image leaves the characters where they are; a short
  // string moved by value would take them along and leave bytes_ and the index dangling.
  image.owned_ = std::make_unique<std::string>(std::move(bytes));
  image.bytes_ = *image.owned_;
  image.BuildIndex();
  return image;
}

void BookImage::BuildIndex() { index_ = std::make_unique<EntryIndex>(bytes_, file_.get()); }

PayloadLocation BookImage::LocateEntry(std::string_view name) const {
  PayloadLocation location;
  if (!CanBeEntryName(name)) return location;
  // Upper-cased first and encoded second, so that case folding never touches bytes the encoding
  // wrote.
  std::string stored = StoredEntryName(text::UpperCaseAscii(name));
  size_t start = index_->FindStartKey(stored);
  if (start == EntryIndex::npos) return location;
  location.found = true;
  // The payload starts after marker, stored name and one terminator byte: a 9-byte name at 1000
  // gives 1000 + kMarkerLength + 10. With no end key beyond that point the range stays empty,
  // though found is true.
  location.begin = location.end = start + kMarkerLength + stored.size() + 1;
  size_t end = index_->FindEndKey(stored);
  if (end != EntryIndex::npos && end > location.begin) location.end = end;
  return location;
}

std::string BookImage::FindEntry(std::string_view name) const { return TryFindEntry(name).value_or(std::string()); }

std::optional<std::string> BookImage::TryFindEntry(std::string_view name) const {
  PayloadLocation location = LocateEntry(name);
  if (!location.found) return std::nullopt;
  return InflateBuffer(bytes_.substr(location.begin, location.end - location.begin),
                       inflate_limit_);
}

std::string_view BookImage::FindEntry(std::string_view name, std::string& buffer) const {
  PayloadLocation location = LocateEntry(name);
  if (!location.found) return {};
  size_t produced = InflateBufferInto(bytes_.substr(location.begin, location.end - location.begin),
                                      inflate_limit_, buffer);
  // The buffer can be longer than this entry, so only the bytes just produced are returned.
  return std::string_view(buffer).substr(0, produced);
}

void BookImage::ForEachScannedSite(
    const std::function<void(std::string_view, const EntryIndex::StartSite&)>& visit) const {
  if (bytes_.size() <= 10) return;
  // Guarded above, since the unsigned subtraction would wrap for fewer than 11 bytes. In a
  // 100-byte image the last start accepted is 89. Counting from 1 passes over the first marker,
  // the one WriteBook requires the viewer to hold.
  const size_t last = bytes_.size() - 11;
  const auto& markers = index_->start_markers();
  for (size_t i = 1; i < markers.size() && markers[i].position <= last; ++i) {
    const auto& marker = markers[i];
    // OwnPayload relies on this check: it computes with the terminator's position.
    if (marker.terminator == EntryIndex::npos || marker.text.size() > kMaxEntryNameLength) continue;
    visit(text::TrimControlAndBlank(marker.text), marker);
  }
}

PayloadLocation BookImage::OwnPayload(const EntryIndex::StartSite& site) const {
  const size_t name = site.position + kMarkerLength;
  std::string_view stored = bytes_.substr(name, site.terminator - name);
  PayloadLocation location{true, site.terminator + 1, site.terminator + 1};
  size_t end = index_->FindEndMarkerFrom(location.begin);
  // Compared with the name's untrimmed bytes, not the trimmed form visitors get. A name cut short
  // by the image's end compares unequal, leaving the payload empty.
  if (end != EntryIndex::npos && bytes_.substr(end + kMarkerLength, stored.size()) == stored) location.end = end;
  return location;
}

void BookImage::ForEachEntryName(const NameVisit& visit, const NameVisit& refused) const {
  ForEachScannedSite(
      [&](std::string_view stored, const EntryIndex::StartSite&) { VisitName(stored, refused, visit); });
}

void BookImage::ForEachDistinctEntryName(const NameVisit& visit, const NameVisit& refused) const {
  // Stored names stand for distinct names exactly when they differ, so the
  // set holds views into the image, which lives as long as this does.
  std::unordered_set<std::string_view> seen;
  ForEachScannedSite([&](std::string_view stored, const EntryIndex::StartSite&) {
    // Recorded before the name is judged, so `refused` too hears of a repeated name once.
    if (seen.insert(stored).second) VisitName(stored, refused, visit);
  });
}

void BookImage::ForEachDistinctEntry(const std::function<void(std::string_view, const PayloadLocation&)>& visit,
                                     const NameVisit& refused) const {
  std::unordered_set<std::string_view> seen;  // as above
  ForEachScannedSite([&](std::string_view stored, const EntryIndex::StartSite& site) {
    if (seen.insert(stored).second)
      VisitName(stored, refused, [&](std::string_view name) { visit(name, OwnPayload(site)); });
  });
}

std::string BookImage::InflatePayload(const PayloadLocation& location) const {
  return InflateBuffer(bytes_.substr(location.begin, location.end - location.begin), inflate_limit_);
}

std::string_view BookImage::ReadAhead(size_t begin, size_t end, Window& window) const {
  // Read-ahead slices are this long, or as long as the range asked for up
  // to the longest copy made: a longer range (a hostile book's entry can be
  // the size of the book) is read through the mapping, costing no memory.
  constexpr size_t kReadAhead = size_t{1} << 20;
  constexpr size_t kLongestCopy = size_t{32} << 20;
  end = std::min(end, bytes_.size());
  begin = std::min(begin, end);
  if (file_ == nullptr || end - begin > kLongestCopy) return bytes_.substr(begin, end - begin);
  // A new slice is read unless the window covers the whole range. With the first 1048576 bytes
  // held, [1048000, 1049000) runs past them, so the next slice starts at 1048000.
  if (begin < window.begin || end > window.begin + window.held.size()) {
    window.begin = begin;
    window.held = file_->CopyOut(begin, std::max(kReadAhead, end - begin), window.buffer);
  }
  return window.held.substr(begin - window.begin, end - begin);
}

std::vector<std::string> BookImage::EntryScan() const {
  std::vector<std::string> names;
  // Copied, as the view need not outlive the call. Repeated names stay in the list, which lets
  // VerifyBook notice a stray entry.
  ForEachEntryName([&](std::string_view name) { names.emplace_back(name); });
  return names;
}

}  // namespace onebook::archive
