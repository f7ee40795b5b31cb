#include "archive/extract.h"

#include <span>

#include "archive/entry_format.h"
#include "text/ascii.h"

namespace onebook::archive {
namespace {

// The name's pieces with either separator; empty pieces (a leading,
// doubled or trailing separator) name no folder and are dropped.
std::vector<std::string> PathPieces(std::string_view name) {
  std::string slashed(name);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  std::vector<std::string> pieces;
  text::SplitString(slashed, "/", pieces, false);
  return pieces;
}

}  // namespace

ExtractSkip ClassifyEntryForExtraction(std::string_view name) {
  if (IsInternalEntry(name)) return ExtractSkip::kInternal;
  for (const std::string& piece : PathPieces(name))
    if (piece == "..") return ExtractSkip::kOutsideFolder;
  return ExtractSkip::kNone;
}

platform::FileDescriptor ForceEntryFolders(std::string_view name, int root_fd) {
  std::vector<std::string> pieces = PathPieces(name);
  platform::FileDescriptor folder = platform::OpenFolderAt(root_fd, ".");
  for (size_t i = 0; i + 1 < pieces.size(); ++i)
    folder = platform::ForceFolderAt(folder.get(), pieces[i]);
  return folder;
}

bool ExtractEntry(const BookImage& book, std::string_view name, int root_fd) {
  // Checked here too, so that no caller can write outside the folder.
  if (ClassifyEntryForExtraction(name) == ExtractSkip::kOutsideFolder)
    throw platform::FileError("refused \"" + std::string(name) + "\": it would land outside the folder", 0);
  std::string bytes = book.FindEntry(name);
  if (bytes.empty()) return false;
  std::vector<std::string> pieces = PathPieces(name);
  if (pieces.empty() || pieces.back() == ".")
    throw platform::FileError("cannot create file \"" + std::string(name) + "\": not a file name",
                              0);
  platform::FileDescriptor folder = ForceEntryFolders(name, root_fd);
  platform::WriteFileAt(folder.get(), pieces.back(),
                        std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  return true;
}

ExtractCounts ExtractEntries(const BookImage& book, int root_fd,
                             const std::function<void(std::string_view, ExtractSkip)>& skipped) {
  ExtractCounts counts;
  book.ForEachEntryName([&](std::string_view name) {
    ExtractSkip skip = ClassifyEntryForExtraction(name);
    if (skip != ExtractSkip::kNone) {
      if (skip == ExtractSkip::kOutsideFolder) ++counts.refused;
      if (skipped) skipped(name, skip);
      return;
    }
    if (ExtractEntry(book, name, root_fd)) ++counts.written;
  });
  return counts;
}

}  // namespace onebook::archive
