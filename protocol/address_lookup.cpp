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

std::optional<std::string> RealCaseAddress(std::string_view folder_address, std::string_view address) {
  if (!folder_address.starts_with(archive::kFileScheme) || !folder_address.ends_with('/') ||
      !address.starts_with(folder_address))
    return std::nullopt;
  std::optional<std::string> folder = text::PercentDecodeStrict(folder_address.substr(archive::kFileScheme.size()));
  if (!folder) return std::nullopt;
  folder->pop_back();  // the closing "/"

  // The fragment is kept aside to be put back; a query is no part of what
  // the web view loads, but the lookup rule may read it as part of a name.
  std::string_view rest = address.substr(folder_address.size());
  const std::string_view fragment = rest.substr(std::min(rest.find('#'), rest.size()));
  rest.remove_suffix(fragment.size());
  const std::string_view query = rest.substr(std::min(rest.find('?'), rest.size()));

  // What the web view loads by itself is the path decoded; when that file
  // is there, the address is right as it stands.
  std::optional<std::string> as_loaded = text::PercentDecodeStrict(rest.substr(0, rest.size() - query.size()));
  if (as_loaded && !as_loaded->empty() && platform::ExistsAsWritten(text::JoinPath(*folder, *as_loaded)))
    return std::nullopt;

  std::optional<std::string> real = FindUnderEntryNames(rest, [&](const std::string& name) {
    return name.empty() ? std::nullopt : platform::FindRealCasePath(*folder, name);
  });
  if (!real) return std::nullopt;
  // The query stays for the page's scripts; the file loader passes it by.
  std::string resolved = std::string(folder_address) + text::PercentEncodePath(*real) + std::string(query) +
                         std::string(fragment);
  if (resolved == address) return std::nullopt;
  return resolved;
}

}  // namespace onebook::protocol
