// Writes a book: the viewer's executable followed by one archive entry per
// book file, keeping the invariants every reader relies on.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace onebook::archive {

class BookWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PendingEntry {
  // Upper case already, checked by the writer, which stores it in the form
  // entry_format.h gives.
  std::string name;
  // Produces the entry's bytes when it is written, so that a large book is
  // never held in memory whole.
  std::function<std::string()> content;
};

// Why `name` cannot be stored, or empty when it can. A stored name must be
// found again exactly: not empty, at most kMaxEntryNameLength bytes in its
// stored form, no NUL byte, no marker inside, no leading or trailing byte
// of 0x20 or less (the entry scan trims those), no lower-case ASCII letter.
std::string CheckEntryName(std::string_view name);

// The payload the writer stores for `content`: one zlib stream holding no
// archive marker. Throws BookWriteError when no compression avoids them.
// Unless `compress`, the stream holds the content as it is, in stored
// blocks: larger, but inflated as fast as it is copied.
std::string StoredPayload(std::string_view content, std::string_view name, bool compress = true);

// Sees every entry as the writer stores it, and may close the book with one
// internal entry of its own made from what it saw (the search index is made
// so). That entry comes last, after every other; the writer leaves it out
// when another entry's name begins with its name, since a lookup would then
// find that entry's end first.
class EntryWatcher {
 public:
  virtual ~EntryWatcher() = default;
  // One entry as stored: its name, its content, its payload.
  virtual void Stored(std::string_view name, std::string_view content, std::string_view payload) = 0;
  virtual std::string ClosingName() const = 0;
  // The closing entry's payload, made by StoredPayload, given the bytes the
  // book holds without it; empty for none.
  virtual std::string ClosingPayload(uint64_t book_size) = 0;
};

// How many times the start marker occurs in `viewer`, overlapping
// occurrences counted.
size_t CountStartMarkers(std::string_view viewer);

// Where `viewer` holds the end marker followed by a byte that can begin a
// name; npos when nowhere. Every lookup of a name beginning with that byte
// would find its end key there, ahead of the archive, and miss its entry.
size_t FindEndMarkerBeforeName(std::string_view viewer);

// Writes `viewer` and `entries` to `output` atomically, with the given mode.
// The entries are stored in ascending byte order of their stored names, so
// that a name that begins another is always found first. A payload that happens to
// contain a marker is compressed again another way. The written file is read
// back through the lookup before it replaces `output`: every entry must be
// found with exactly its bytes.
// A watcher, when given, sees each entry and may add the closing entry.
// Throws BookWriteError for a viewer without exactly one start marker or
// with an end marker before a name byte, a bad or duplicate name;
// platform::FileError for the file system.
struct WriteProgress {
  size_t done;
  size_t total;
  std::string_view name;
};
void WriteBook(std::string_view viewer, std::vector<PendingEntry> entries, const std::string& output,
               unsigned mode, const std::function<void(const WriteProgress&)>& progress = {},
               EntryWatcher* watcher = nullptr);

}  // namespace onebook::archive
