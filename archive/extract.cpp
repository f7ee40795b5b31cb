#include "archive/extract.h"

#include <fcntl.h>

#include <cerrno>
#include <set>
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

// Whether a file-system error says that something other than a folder of
// ours stands where a folder or a new file was to go.
bool IsInTheWay(const platform::FileError& error) {
  return error.error_number() == EEXIST || error.error_number() == ENOTDIR || error.error_number() == ELOOP;
}

class Extraction {
 public:
  explicit Extraction(int root_fd) : root_fd_(root_fd) {}

  // Writes the entry `name`, whose payload lies at `payload`; false when
  // there was nothing to write. Throws platform::FileError, with
  // IsInTheWay() true when something not made here is in the way.
  bool Extract(const BookImage& book, std::string_view name, const PayloadLocation& payload) {
    std::string bytes = book.InflatePayload(payload);
    if (bytes.empty()) return false;
    std::vector<std::string> pieces = PathPieces(name);
    if (pieces.empty() || pieces.back() == ".")
      throw platform::FileError("cannot create file \"" + std::string(name) + "\": not a file name", 0);
    platform::FileDescriptor folder = ForceEntryFolders(name, root_fd_);
    std::span content(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    try {
      created_.insert(platform::CreateFileAt(folder.get(), pieces.back(), content));
    } catch (const platform::FileError& error) {
      if (error.error_number() != EEXIST || !MadeHere(folder.get(), pieces.back())) throw;
      // An earlier name of this run designated the same file.
      platform::SystemCalls().unlinkat(folder.get(), pieces.back().c_str(), 0);
      created_.insert(platform::CreateFileAt(folder.get(), pieces.back(), content));
    }
    return true;
  }

 private:
  bool MadeHere(int folder_fd, const std::string& name) const {
    struct stat info {};
    if (platform::SystemCalls().fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return S_ISREG(info.st_mode) && created_.contains({info.st_dev, info.st_ino});
  }

  int root_fd_;
  std::set<platform::FileIdentity> created_;
};

}  // namespace

ExtractSkip ClassifyEntryForExtraction(std::string_view name) {
  if (!CanBeEntryName(name)) return ExtractSkip::kNotAName;
  if (IsInternalEntry(name)) return ExtractSkip::kInternal;
  for (const std::string& piece : PathPieces(name))
    if (piece == "..") return ExtractSkip::kOutsideFolder;
  return ExtractSkip::kNone;
}

std::string ExtractedPath(std::string_view name) {
  std::string path;
  for (const std::string& piece : PathPieces(name)) path += (path.empty() ? "" : "/") + piece;
  return path;
}

platform::FileDescriptor ForceEntryFolders(std::string_view name, int root_fd) {
  std::vector<std::string> pieces = PathPieces(name);
  platform::FileDescriptor folder = platform::OpenFolderAt(root_fd, ".");
  for (size_t i = 0; i + 1 < pieces.size(); ++i)
    folder = platform::ForceFolderAt(folder.get(), pieces[i]);
  return folder;
}

ExtractCounts ExtractEntries(const BookImage& book, int root_fd,
                             const std::function<void(std::string_view, ExtractSkip)>& skipped,
                             const std::function<void()>& before_entry) {
  ExtractCounts counts;
  Extraction extraction(root_fd);
  auto skip = [&](std::string_view name, ExtractSkip why) {
    if (why != ExtractSkip::kInternal) ++counts.refused;
    if (skipped) skipped(name, why);
  };
  book.ForEachDistinctEntry(
      [&](std::string_view name, const PayloadLocation& payload) {
        if (before_entry) before_entry();
        ExtractSkip why = ClassifyEntryForExtraction(name);
        if (why != ExtractSkip::kNone) return skip(name, why);
        try {
          if (extraction.Extract(book, name, payload)) ++counts.written;
        } catch (const platform::FileError& error) {
          if (error.error_number() == ENAMETOOLONG) return skip(name, ExtractSkip::kNameTooLong);
          if (!IsInTheWay(error)) throw;
          skip(name, ExtractSkip::kAlreadyThere);
        }
      },
      [&](std::string_view name) { skip(name, ExtractSkip::kNotAName); });
  return counts;
}

}  // namespace onebook::archive
