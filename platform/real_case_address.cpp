#include "platform/real_case_address.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::platform {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::optional<std::string> MatchInFolder(const std::string& folder, std::string_view piece) {
  std::string exact = folder + "/" + std::string(piece);
  if (Exists(exact)) return std::string(piece);
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
  if (!listing) return std::nullopt;
  while (struct dirent* entry = readdir(listing.get()))
    if (text::EqualIgnoringAsciiCase(entry->d_name, piece)) return std::string(entry->d_name);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindRealCasePath(const std::string& folder, std::string_view relative) {
  std::string resolved;
  std::string current = folder;
  while (!relative.empty()) {
    auto slash = relative.find('/');
    std::string_view piece = relative.substr(0, slash);
    relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") return std::nullopt;  // never out of the folder
    std::optional<std::string> match = MatchInFolder(current, piece);
    if (!match) return std::nullopt;
    current += "/" + *match;
    if (!resolved.empty()) resolved += '/';
    resolved += *match;
  }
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
