#include "viewer/link_commands.h"

#include "archive/entry_format.h"

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::viewer {
namespace {

using text::ReplaceAll;

// The command words in the order they are compared; each is four letters
// and "#", so a word cut short by the end of the address matches none.
struct CommandWord {
  std::string_view word;
  LinkCommand command;
};
constexpr std::array<CommandWord, 7> kCommandWords = {{
    {"SHOW#", LinkCommand::kShow},
    {"OPEN#", LinkCommand::kOpen},
    {"EXIT#", LinkCommand::kExit},
    {"QUIT#", LinkCommand::kExit},
    {"FIND#", LinkCommand::kFind},
    {"TOC1#", LinkCommand::kContents},
    {"PRIN#", LinkCommand::kPrint},
}};
constexpr std::size_t kCommandWordLength = 5;

LinkCommand CommandFor(std::string_view word) {
  for (const CommandWord& known : kCommandWords)
    if (known.word == word) return known.command;
  return LinkCommand::kNone;
}


std::vector<std::string_view> PathComponents(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > at) components.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return components;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The first name in `folder`, in byte order, equal to `component` when both
// are upper-cased; empty when there is none or the folder cannot be read.
std::string NameIgnoringCase(const std::string& folder, std::string_view component) {
  std::string wanted = text::UpperCaseAscii(component);
  std::string best;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (text::UpperCaseAscii(name) == wanted && (best.empty() || name < best)) best = std::move(name);
  }
  return best;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name);
  return path;
}

}  // namespace

std::string DecodeLinkText(std::string_view text) {
  return text::UpperCaseAscii(ReplaceAll(ReplaceAll(text, "%5C", "\\"), "%20", " "));
}

std::string CurrentPageOf(std::string_view address) {
  if (address.size() <= kBaseAddressLength) return {};
  return DecodeLinkText(address.substr(kBaseAddressLength));
}

LinkDecision DecideLinkAddress(std::string_view address) {
  LinkDecision decision;
  // Upper-casing keeps every position, so the marker's place in the copy is
  // its place in the address.
  std::size_t marker = text::UpperCaseAscii(address).find(kCommandMarker);
  if (marker == std::string::npos) {
    decision.current_page = CurrentPageOf(address);
    return decision;
  }
  decision.is_command = true;
  std::string_view after_marker = address.substr(marker + kCommandMarker.size());
  std::string_view word = after_marker.substr(0, kCommandWordLength);
  decision.command = CommandFor(text::UpperCaseAscii(word));
  if (after_marker.size() > kCommandWordLength)
    decision.argument = DecodeLinkText(after_marker.substr(kCommandWordLength));
  return decision;
}

bool IsBookOwnPage(std::string_view page_address, std::string_view base_location) {
  if (protocol::IsBookAddress(page_address)) return true;
  // A base that names no folder ("", "file://", "file:///") would make
  // every address of its kind the book's.
  std::size_t scheme_end = base_location.find("://");
  if (scheme_end == std::string_view::npos || base_location.back() != '/') return false;
  std::string_view folder = base_location.substr(scheme_end + 3);
  if (folder.empty() || folder == "/") return false;
  return page_address.substr(0, base_location.size()) == base_location;
}

std::string ReplaceDrivePlaceholders(std::string_view argument, const OpenPlaces& places) {
  auto as_folder = [](const std::string& folder) {
    return folder.empty() || folder.back() != '/' ? folder + "/" : folder;
  };
  std::string drive = ReplaceAll(argument, "$DRV$", as_folder(places.viewer_mount_point));
  return ReplaceAll(drive, "$WIN$", as_folder(places.windows_root));
}

OpenTarget ResolveOpenArgument(std::string_view decoded_argument, const OpenPlaces& places) {
  std::string argument = ReplaceDrivePlaceholders(decoded_argument, places);
  if (argument.empty()) return {};
  // A scheme of one letter is a drive, such as "C:".
  std::string_view scheme = text::SchemeOf(argument);
  if (scheme.size() >= 2)
    return {OpenTarget::Kind::kAddress, text::LowerCaseAscii(scheme) + argument.substr(scheme.size())};
  for (char& c : argument)
    if (c == '\\') c = '/';
  if (argument.front() != '/') argument = JoinPath(places.current_folder.empty() ? "/" : places.current_folder, argument);
  return {OpenTarget::Kind::kFile, ResolvePathIgnoringCase(argument)};
}

std::string ResolvePathIgnoringCase(std::string_view path) {
  std::vector<std::string_view> components = PathComponents(path);
  std::string resolved = "/";
  std::size_t i = 0;
  for (; i < components.size(); ++i) {
    std::string_view component = components[i];
    std::string as_written = JoinPath(resolved, component);
    if (component == "." || component == ".." || Exists(as_written)) {
      resolved = std::move(as_written);
      continue;
    }
    std::string found = NameIgnoringCase(resolved, component);
    if (found.empty()) break;
    resolved = JoinPath(resolved, found);
  }
  for (; i < components.size(); ++i) resolved = JoinPath(resolved, components[i]);
  return resolved;
}

std::string MountPointOf(const std::string& path) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
  if (error) return "/";
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return "/";
  const dev_t device = info.st_dev;
  // Climb while the parent lies on the same device: the last folder reached
  // is where this file system is mounted.
  while (folder.has_relative_path()) {
    std::filesystem::path parent = folder.parent_path();
    if (stat(parent.c_str(), &info) != 0 || info.st_dev != device) break;
    folder = parent;
  }
  return folder.string();
}

}  // namespace onebook::viewer
