// A book file opened for reading: the viewer's executable followed by the
// archive of entries.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/entry_index.h"
#include "archive/linear_lookup.h"
#include "archive/zlib_codec.h"
#include "platform/mapped_file.h"

namespace onebook::archive {

class BookImage {
 public:
  // Maps the file read-only; throws platform::FileError when it cannot,
  // and BookRefusedError for a file too costly to index (entry_index.h).
  static BookImage Open(const std::string& path);
  // An image held in memory (tests, benchmarks, freshly written books);
  // throws BookRefusedError as Open does.
  static BookImage FromBytes(std::string bytes);

  BookImage(BookImage&&) noexcept = default;
  BookImage& operator=(BookImage&&) noexcept = default;

  std::string_view bytes() const { return bytes_; }

  // The largest entry this image will inflate; see InflateBuffer.
  void set_inflate_limit(size_t limit) { inflate_limit_ = limit; }
  size_t inflate_limit() const { return inflate_limit_; }

  // Where the payload of the entry `name` lies, the name upper-cased as
  // FindEntry does; found is false when there is no such entry. A name
  // holding a NUL byte is never found; one holding 0xB6 is looked up in its
  // stored form (entry_format.h).
  PayloadLocation LocateEntry(std::string_view name) const;

  // The inflated bytes of the first entry named `name` (ASCII letters
  // compared upper-cased); empty when there is none. Throws
  // EZDecompressionError when the entry's payload cannot be inflated.
  std::string FindEntry(std::string_view name) const;
  // The same into `buffer`, whose storage is reused from call to call: the
  // entry is the returned view of it, valid until the buffer changes.
  std::string_view FindEntry(std::string_view name, std::string& buffer) const;
  // Like FindEntry, but nothing when there is no such entry, so that an
  // absent entry can be told from an empty one.
  std::optional<std::string> TryFindEntry(std::string_view name) const;

  // The entry names in archive order, as the entry scan reports them: each
  // stored name as the name it stands for (entry_format.h). An entry whose
  // name holds a NUL byte is no entry and is passed over; `refused`, when
  // given, hears of each such name as it stands.
  using NameVisit = std::function<void(std::string_view)>;
  void ForEachEntryName(const NameVisit& visit, const NameVisit& refused = {}) const;
  std::vector<std::string> EntryScan() const;

  // The same, each name once, where the scan first reports it. A name met
  // again is the same entry, since a lookup finds the first one: whoever
  // reads every entry (a search, an extraction) reads it once.
  void ForEachDistinctEntryName(const NameVisit& visit, const NameVisit& refused = {}) const;

  // The same, each name with where the payload of that very entry lies:
  // from after its name's 0xB6 up to the next end marker, which must be
  // followed by the entry's own stored name; otherwise the payload is empty
  // (and does not inflate), as for a lookup that finds no end key. In a
  // book that keeps the writer's invariants this is what LocateEntry finds
  // for the name; in any other it is still this entry's own, never another
  // entry's found by name. For readers that write every entry out.
  void ForEachDistinctEntry(const std::function<void(std::string_view, const PayloadLocation&)>& visit,
                            const NameVisit& refused = {}) const;
  // The bytes of a payload, inflated within the limit.
  std::string InflatePayload(const PayloadLocation& location) const;

  // The bytes of [begin, end) of the image (clamped to it). For a mapped
  // file they are read into `window` a large slice at a time, so that a
  // pass over much of the book, in increasing order, neither maps its pages
  // one by one nor keeps them resident; the view is valid until the window
  // is used again. For an image in memory, or a range of tens of megabytes,
  // a view of the image.
  struct Window {
    size_t begin = 0;
    std::string_view held;
    std::string buffer;
  };
  std::string_view ReadAhead(size_t begin, size_t end, Window& window) const;

 private:
  BookImage() = default;
  void BuildIndex();
  // Every start marker the scan reports, with its name's stored bytes
  // trimmed as the scan trims them.
  void ForEachScannedSite(const std::function<void(std::string_view, const EntryIndex::StartSite&)>& visit) const;
  PayloadLocation OwnPayload(const EntryIndex::StartSite& site) const;

  std::unique_ptr<platform::MappedFile> file_;  // set when mapped
  std::unique_ptr<std::string> owned_;          // set when held in memory
  std::string_view bytes_;
  std::unique_ptr<EntryIndex> index_;
  size_t inflate_limit_ = kDefaultInflateLimit;
};

}  // namespace onebook::archive
