#include "archive/book_image.h"

#include <unordered_set>

#include "archive/entry_format.h"
#include "text/ascii.h"

namespace onebook::archive {

BookImage BookImage::Open(const std::string& path) {
  BookImage image;
  image.file_ = std::make_unique<platform::MappedFile>(path);
  image.bytes_ = image.file_->bytes();
  image.BuildIndex();
  return image;
}

BookImage BookImage::FromBytes(std::string bytes) {
  BookImage image;
  image.owned_ = std::make_unique<std::string>(std::move(bytes));
  image.bytes_ = *image.owned_;
  image.BuildIndex();
  return image;
}

void BookImage::BuildIndex() { index_ = std::make_unique<EntryIndex>(bytes_, file_.get()); }

PayloadLocation BookImage::LocateEntry(std::string_view name) const {
  std::string upper = text::UpperCaseAscii(name);
  PayloadLocation location;
  size_t start = index_->FindStartKey(upper);
  if (start == EntryIndex::npos) return location;
  location.found = true;
  location.begin = location.end = start + kMarkerLength + upper.size() + 1;
  size_t end = index_->FindEndKey(upper);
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
  return std::string_view(buffer).substr(0, produced);
}

void BookImage::ForEachEntryName(const std::function<void(std::string_view)>& visit) const {
  if (bytes_.size() <= 10) return;
  const size_t last = bytes_.size() - 11;
  const auto& markers = index_->start_markers();
  for (size_t i = 1; i < markers.size() && markers[i].position <= last; ++i) {
    const auto& marker = markers[i];
    size_t begin = marker.position + kMarkerLength;
    if (marker.terminator == EntryIndex::npos || marker.terminator - begin > kMaxEntryNameLength)
      continue;
    visit(text::TrimControlAndBlank(bytes_.substr(begin, marker.terminator - begin)));
  }
}

void BookImage::ForEachDistinctEntryName(const std::function<void(std::string_view)>& visit) const {
  // The names are views into the image, which lives as long as this does.
  std::unordered_set<std::string_view> seen;
  ForEachEntryName([&](std::string_view name) {
    if (seen.insert(name).second) visit(name);
  });
}

std::vector<std::string> BookImage::EntryScan() const {
  std::vector<std::string> names;
  ForEachEntryName([&](std::string_view name) { names.emplace_back(name); });
  return names;
}

}  // namespace onebook::archive
