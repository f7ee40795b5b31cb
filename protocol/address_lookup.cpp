#include "protocol/address_lookup.h"

#include <algorithm>

#include "archive/book_folder.h"
#include "platform/real_case_address.h"
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::protocol {

std::vector<std::string> EntryNamesToTry(std::string_view written) {
  written = written.substr(0, written.find('#'));
  std::vector<std::string> names{text::ReplaceAll(written, "%20", " ")};
  std::string decoded = text::PercentDecode(written.substr(0, written.find('?')));
  if (decoded != names.front() && decoded.find('\0') == std::string::npos) names.push_back(std::move(decoded));
  return names;
}

namespace {

// An address inside the book folder, in its parts.
struct FolderAddress {
  std::string folder;              // the folder's path, decoded, without its closing "/"
  std::string_view rest;           // what follows the folder's address, up to the fragment
  std::string_view query;          // the end of `rest` from its "?", or empty
  std::string_view fragment;       // from the "#" on, or empty
  std::optional<std::string> as_loaded;  // `rest` without the query, decoded: what the web view loads
};

std::optional<FolderAddress> InFolder(std::string_view folder_address, std::string_view address) {
  if (!folder_address.starts_with(archive::kFileScheme) || !folder_address.ends_with('/') ||
      !address.starts_with(folder_address))
    return std::nullopt;
  std::optional<std::string> folder = text::PercentDecodeStrict(folder_address.substr(archive::kFileScheme.size()));
  if (!folder) return std::nullopt;
  folder->pop_back();  // the closing "/"

  // The fragment is kept aside to be put back; a query is no part of what
  // the web view loads, but the lookup rule may read it as part of a name.
  FolderAddress parts;
  parts.folder = std::move(*folder);
  parts.rest = address.substr(folder_address.size());
  parts.fragment = parts.rest.substr(std::min(parts.rest.find('#'), parts.rest.size()));
  parts.rest.remove_suffix(parts.fragment.size());
  parts.query = parts.rest.substr(std::min(parts.rest.find('?'), parts.rest.size()));
  parts.as_loaded = text::PercentDecodeStrict(parts.rest.substr(0, parts.rest.size() - parts.query.size()));
  return parts;
}

// Whether the web view finds the file as the address stands.
bool LoadsAsWritten(const FolderAddress& parts) {
  return parts.as_loaded && !parts.as_loaded->empty() &&
         platform::ExistsAsWritten(text::JoinPath(parts.folder, *parts.as_loaded));
}

std::optional<std::string> RealCasePath(const FolderAddress& parts) {
  return FindUnderEntryNames(parts.rest, [&](const std::string& name) {
    return name.empty() ? std::nullopt : platform::FindRealCasePath(parts.folder, name);
  });
}

}  // namespace

std::optional<std::string> RealCaseAddress(std::string_view folder_address, std::string_view address) {
  std::optional<FolderAddress> parts = InFolder(folder_address, address);
  // When the file is there as written, the address is right as it stands.
  if (!parts || LoadsAsWritten(*parts)) return std::nullopt;
  std::optional<std::string> real = RealCasePath(*parts);
  if (!real) return std::nullopt;
  // The query stays for the page's scripts; the file loader passes it by.
  std::string resolved = std::string(folder_address) + text::PercentEncodePath(*real) + std::string(parts->query) +
                         std::string(parts->fragment);
  if (resolved == address) return std::nullopt;
  return resolved;
}

std::optional<std::string> MissingFolderPage(std::string_view folder_address, std::string_view address) {
  std::optional<FolderAddress> parts = InFolder(folder_address, address);
  if (!parts || parts->rest.empty() || LoadsAsWritten(*parts) || RealCasePath(*parts)) return std::nullopt;
  return EntryNamesToTry(parts->rest).back();
}

}  // namespace onebook::protocol
