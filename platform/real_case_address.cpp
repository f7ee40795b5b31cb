#include "platform/real_case_address.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "platform/file_system.h"
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::platform {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return SystemCalls().fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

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

std::optional<std::string> NameIgnoringCase(const std::string& folder, std::string_view name) {
  if (Exists(text::JoinPath(folder, name))) return std::string(name);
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
  for (; i < pieces.size(); ++i) resolved = text::JoinPath(resolved, pieces[i]);
  return resolved;
}

std::optional<std::string> RealCaseAddress(std::string_view folder_address, std::string_view address) {
  constexpr std::string_view kFileScheme = "file://";
  if (folder_address.substr(0, kFileScheme.size()) != kFileScheme || folder_address.back() != '/' ||
      address.substr(0, folder_address.size()) != folder_address)
    return std::nullopt;
  std::string_view rest = address.substr(folder_address.size());
  auto suffix_at = rest.find_first_of("?#");
  std::string_view suffix = suffix_at == std::string_view::npos ? std::string_view() : rest.substr(suffix_at);
  rest = rest.substr(0, suffix_at);
  std::optional<std::string> folder = text::PercentDecodeStrict(folder_address.substr(kFileScheme.size()));
  std::optional<std::string> relative = text::PercentDecodeStrict(rest);
  if (!folder || !relative || relative->empty()) return std::nullopt;
  folder->pop_back();  // the closing "/"
  if (Exists(*folder + "/" + *relative)) return std::nullopt;
  std::optional<std::string> real = FindRealCasePath(*folder, *relative);
  if (!real) return std::nullopt;
  return std::string(folder_address) + text::PercentEncodePath(*real) + std::string(suffix);
}

}  // namespace onebook::platform
