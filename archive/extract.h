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
};
ExtractSkip ClassifyEntryForExtraction(std::string_view name);

// Makes, inside the folder `root_fd`, every folder the entry name's folder
// part needs ("/" and "\" both separate folders) and returns the innermost
// one, opened. No symbolic link is followed on the way.
platform::FileDescriptor ForceEntryFolders(std::string_view name, int root_fd);

// Looks `name` up and, unless it is absent or inflates to nothing, writes
// it to the file the name designates inside `root_fd`. Returns whether a
// file was written.
bool ExtractEntry(const BookImage& book, std::string_view name, int root_fd);

// Every entry of the scan, in archive order, through the rules above.
// `skipped` hears of each entry passed over and why.
struct ExtractCounts {
  size_t written = 0;
  size_t refused = 0;  // names that would have landed outside the folder
};
ExtractCounts ExtractEntries(const BookImage& book, int root_fd,
                             const std::function<void(std::string_view, ExtractSkip)>& skipped = {});

}  // namespace onebook::archive
