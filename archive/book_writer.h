// Writes a book: the viewer's executable followed by one archive entry per
// book file, keeping the invariants every reader relies on.
#pragma once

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
  std::string name;  // as stored: upper case already, checked by the writer
  // Produces the entry's bytes when it is written, so that a large book is
  // never held in memory whole.
  std::function<std::string()> content;
};

// Why `name` cannot be stored, or empty when it can. A stored name must be
// found again exactly: not empty, at most kMaxEntryNameLength bytes, no
// 0xB6 byte, no marker inside, no leading or trailing byte of 0x20 or less
// (the entry scan trims those), no lower-case ASCII letter.
std::string CheckEntryName(std::string_view name);

// How many times the start marker occurs in `viewer`, overlapping
// occurrences counted.
size_t CountStartMarkers(std::string_view viewer);

// Writes `viewer` and `entries` to `output` atomically, with the given mode.
// The entries are stored in ascending byte order of their names, so that a
// name that begins another is always found first. A payload that happens to
// contain a marker is compressed again another way. The written file is read
// back through the lookup before it replaces `output`: every entry must be
// found with exactly its bytes.
// Throws BookWriteError for a viewer without exactly one start marker,
// a bad or duplicate name; platform::FileError for the file system.
struct WriteProgress {
  size_t done;
  size_t total;
  std::string_view name;
};
void WriteBook(std::string_view viewer, std::vector<PendingEntry> entries, const std::string& output,
               unsigned mode, const std::function<void(const WriteProgress&)>& progress = {});

}  // namespace onebook::archive
