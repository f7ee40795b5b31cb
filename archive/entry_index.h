// Where the markers of an archive stand, found in one pass, so that a lookup
// answers from memory instead of searching the image again.
//
// The answers are exactly those of a plain search for the first occurrence
// of "#1!#" + name + 0xB6 and of "!2!#" + name anywhere in the image:
// every occurrence of such a key starts at a marker, so it is enough to know
// what follows each marker.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace onebook::platform {
class MappedFile;
}

namespace onebook::archive {

// A file whose markers cost too much to index: more of them than any real
// book holds, or runs after them that overlap so much that indexing them
// would take time quadratic in the file's size. Without an index every
// lookup would search the whole file, and a search or an extraction of all
// entries would take time quadratic in it: such a file is refused instead.
class BookRefusedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EntryIndex {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);
  // A real book holds two markers per entry.
  static constexpr size_t kMaxMarkers = size_t{1} << 20;

  // Indexes `image`. When the image is backed by `file`, it is read from the
  // file a slice at a time and the texts after markers are kept as copies,
  // so that indexing a large book neither maps nor keeps it resident (the
  // pages a lookup reads are mapped as it reads them). Throws
  // BookRefusedError for an image with more than kMaxMarkers markers, or
  // whose texts after markers add up to more than the image's size and a
  // megabyte.
  explicit EntryIndex(std::string_view image, const platform::MappedFile* file = nullptr);

  // Positions (from 0) of the first occurrence of the start key and of the
  // end key for a name already upper-cased and in its stored form
  // (entry_format.h), or npos.
  size_t FindStartKey(std::string_view upper_name) const;
  size_t FindEndKey(std::string_view upper_name) const;
  // Position of the first end marker at or after `position`, or npos.
  size_t FindEndMarkerFrom(size_t position) const;

  // Every position of the start marker, in increasing order, with the
  // position of the first 0xB6 after it (npos when there is none) and the
  // bytes between the marker and that 0xB6 (empty when there is none).
  struct StartSite {
    uint64_t position;
    uint64_t terminator;
    std::string_view text;
  };
  const std::vector<StartSite>& start_markers() const { return start_markers_; }

 private:
  // The part of the image the marker search holds: `bytes` are the image's
  // from `begin` on.
  struct Slice {
    size_t begin = 0;
    std::string_view bytes;
  };
  void FindMarkers(const platform::MappedFile* file);
  void AddStartMarker(size_t position, const Slice& slice);
  void EndRunsBefore(size_t position, const Slice& slice);
  size_t TerminatorFrom(size_t name, const Slice& slice);
  std::string_view TextBetween(size_t begin, size_t end, const Slice& slice);
  std::string_view Keep(std::string_view text);
  void IndexStartMarkers();
  void IndexEndMarkers();
  void Spend(uint64_t bytes);

  std::string_view image_;
  bool keeps_copies_ = false;  // texts are copied out of each slice
  uint64_t budget_ = 0;

  std::vector<StartSite> start_markers_;
  std::vector<uint64_t> end_markers_;
  // The text after each end marker up to the next start marker at or past
  // its end (or the end of the image), in the order of end_markers_.
  std::vector<std::string_view> end_runs_text_;
  size_t runs_ended_ = 0;  // end markers whose run is known

  // The first 0xB6 the search for terminators found last, and whether it
  // found none up to the end of the image.
  size_t last_terminator_ = npos;
  bool searched_to_end_ = false;

  // Copies of the texts after markers, in blocks that never move.
  std::vector<std::unique_ptr<char[]>> copies_;
  size_t last_copy_used_ = 0;

  // What follows a start marker up to its 0xB6 -> the markers it follows,
  // in increasing order.
  std::unordered_map<std::string_view, std::vector<uint64_t>> start_names_;
  // What follows an end marker up to the next start marker (or the end of
  // the image) -> the markers it follows, in increasing order; and the same
  // texts sorted, for names that are a leading part of one of them.
  std::unordered_map<std::string_view, std::vector<uint64_t>> end_runs_;
  std::vector<std::string_view> sorted_end_runs_;
};

}  // namespace onebook::archive
