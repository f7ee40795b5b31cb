// Writing a book's ordinary entries out as files: the rules the viewer's
// book-folder mode and `onebook extract` share.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/book_image.h"
#include "platform/file_system.h"

namespace onebook::archive {

// Why an entry of the scan is not written as a file.
enum class ExtractSkip {
  kNone,
  kInternal,       // its extension is exactly ".MRVC": viewer data
  kOutsideFolder,  // a ".." part would climb out of the book folder
  kAlreadyThere,   // something this extraction did not make holds its place
  kNotAName,       // it holds a NUL byte, where every system call would cut it short
  kNameTooLong,    // the file system takes no file or folder name that long
};
ExtractSkip ClassifyEntryForExtraction(std::string_view name);

// The path, inside the folder, of the file an entry name designates: its
// pieces ("/" and "\" both separate folders, empty pieces dropped) joined
// by "/".
std::string ExtractedPath(std::string_view name);

// Makes, inside the folder `root_fd`, every folder the entry name's folder
// part needs ("/" and "\" both separate folders) and returns the innermost
// one, opened. Folders already there are used; no symbolic link is followed
// on the way.
platform::FileDescriptor ForceEntryFolders(std::string_view name, int root_fd);

// Every entry of the scan, each name once, in archive order, written to the
// file its name designates inside `root_fd`, unless it is internal, would
// land outside or inflates to nothing. Each file holds the bytes of that
// very entry (BookImage::ForEachDistinctEntry), never those of another
// entry a lookup of its name would find. A name the file system finds too
// long is passed over and the rest go on. Every file is made new:
// nothing that was in the folder before is written to, followed or
// replaced (an entry whose file or folder would take the place of such a
// thing is skipped); a file this extraction made itself is replaced when a
// later name designates it too ("A/B" and "A\B"). `skipped` hears of each
// entry passed over and why; `before_entry`, when given, runs before each.
struct ExtractCounts {
  size_t written = 0;
  // Names that would have landed outside, on something already there, that
  // hold a NUL byte or that are too long for the file system.
  size_t refused = 0;
};
ExtractCounts ExtractEntries(const BookImage& book, int root_fd,
                             const std::function<void(std::string_view, ExtractSkip)>& skipped = {},
                             const std::function<void()>& before_entry = {});

}  // namespace onebook::archive
