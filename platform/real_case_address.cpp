/*
 * Finds the on-disk spelling of names and paths whose letter case may differ. Both path functions
 * split their input with PathPieces and pass the pieces, left to right, through NameIgnoringCase,
 * each looked up in the folder resolved so far. FindRealCasePath gives up at the first piece
 * without a match, while ResolvePathIgnoringCase keeps the remainder as written.
 */
#include "platform/real_case_address.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "platform/file_system.h"
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::platform {
namespace {

// Drops empty pieces, so "a//b/" gives "a" and "b". The views point into the caller's text and
// last only as long as it does.
std::vector<std::string_view> PathPieces(std::string_view path) {
  std::vector<std::string_view> pieces;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view piece = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (!piece.empty()) pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace

bool ExistsAsWritten(const std::string& path) {
  // The system would read such a path only up to its NUL.
  if (path.find('\0') != std::string::npos) return false;
  struct stat info {};
  // Any failure counts as absence, including a folder that may not be searched.
  return SystemCalls().fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// With PIC.PNG and Pic.png on disk, "pic.png" does not exist as written and yields PIC.PNG, since
// 'I' sorts before 'i'.
std::optional<std::string> NameIgnoringCase(const std::string& folder, std::string_view name) {
  if (ExistsAsWritten(text::JoinPath(folder, name))) return std::string(name);
  std::optional<std::string> lowest;
  try {
    FileDescriptor listing = OpenFolder(folder);
    for (std::string& candidate : ListFolder(listing.get()))
      if (text::EqualIgnoringAsciiCase(candidate, name) && (!lowest || candidate < *lowest))
        lowest = std::move(candidate);
  } catch (const FileError&) {
    // A folder that cannot be read means no name.
  }
  return lowest;
}

std::optional<std::string> FindRealCasePath(const std::string& folder, std::string_view relative) {
  std::string resolved;
  std::string current = folder;
  for (std::string_view piece : PathPieces(relative)) {
    if (piece == ".") continue;
    if (piece == "..") return std::nullopt;  // never out of the folder
    std::optional<std::string> match = NameIgnoringCase(current, piece);
    if (!match) return std::nullopt;
    current = text::JoinPath(current, *match);
    if (!resolved.empty()) resolved += '/';
    resolved += *match;
  }
  return resolved;
}

std::string ResolvePathIgnoringCase(std::string_view path) {
  std::vector<std::string_view> pieces = PathPieces(path);
  std::string resolved = "/";
  std::size_t i = 0;
  for (; i < pieces.size(); ++i) {
    std::string_view piece = pieces[i];
    std::optional<std::string> match =
        piece == "." || piece == ".." ? std::string(piece) : NameIgnoringCase(resolved, piece);
    if (!match) break;
    resolved = text::JoinPath(resolved, *match);
  }
  // `i` still stands at the piece that failed: with only /docs on disk, "/DOCS/New/a.txt" becomes
  // "/docs/New/a.txt".
  for (; i < pieces.size(); ++i) resolved = text::JoinPath(resolved, pieces[i]);
  return resolved;
}

}  // namespace onebook::platform
