#include "navigation/link_commands.h"

#include <array>

#include "archive/book_folder.h"
#include "platform/real_case_address.h"
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::navigation {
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

// Where the marker starts in `address`, or npos. Upper-casing keeps every
// position, so the marker's place in the copy is its place in the address.
std::size_t CommandMarkerAt(std::string_view address) { return text::UpperCaseAscii(address).find(kCommandMarker); }

}  // namespace

std::string DecodeLinkText(std::string_view text) {
  return text::UpperCaseAscii(ReplaceAll(ReplaceAll(text, "%5C", "\\"), "%20", " "));
}

std::string CurrentPageOf(std::string_view address) {
  if (address.size() <= kBaseAddressLength) return {};
  return DecodeLinkText(address.substr(kBaseAddressLength));
}

bool IsCommandAddress(std::string_view address) { return CommandMarkerAt(address) != std::string_view::npos; }

LinkDecision DecideLinkAddress(std::string_view address) {
  LinkDecision decision;
  std::size_t marker = CommandMarkerAt(address);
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
  // Only a book folder's address vouches for the pages under it. One that
  // names no folder ("", "file://", "file:///") would make every address
  // of its kind the book's; any other scheme is no book folder.
  if (!base_location.starts_with(archive::kFileScheme) || base_location.back() != '/') return false;
  std::string_view folder = base_location.substr(archive::kFileScheme.size());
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
  if (argument.front() != '/') argument = text::JoinPath(places.current_folder.empty() ? "/" : places.current_folder, argument);
  std::string path = platform::ResolvePathIgnoringCase(argument);
  // A place in a page ("MANUAL.HTM#PART") is no part of its file's name:
  // when no file has the whole name, the file before the "#" is opened, at
  // that place.
  const std::size_t place = argument.find('#');
  if (place != std::string::npos && !platform::ExistsAsWritten(path)) {
    std::string file = platform::ResolvePathIgnoringCase(argument.substr(0, place));
    if (platform::ExistsAsWritten(file))
      return {OpenTarget::Kind::kAddress, std::string(archive::kFileScheme) + text::PercentEncodePath(file) + "#" +
                                              text::PercentEncodePath(argument.substr(place + 1))};
  }
  return {OpenTarget::Kind::kFile, path};
}

}  // namespace onebook::navigation
