#include "protocol/loopback_server_rules.h"

#include <algorithm>

#include "text/address_text.h"

namespace onebook::protocol {
namespace {

// Compares without stopping at the first difference, so that the time an
// answer takes tells nothing of how much of a guessed secret was right.
bool SameSecret(std::string_view given, std::string_view secret) {
  if (given.size() != secret.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < secret.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return difference == 0;
}

// Whether some segment of `path` is "." or "..", as written or once its
// escapes are decoded ("%2e%2e", and "%2f" making new segments).
bool ClimbsOut(std::string_view path) {
  for (const std::string& form : {std::string(path), text::PercentDecode(path)}) {
    std::string_view rest = form;
    while (true) {
      size_t slash = rest.find('/');
      std::string_view segment = rest.substr(0, slash);
      if (segment == "." || segment == "..") return true;
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  }
  return false;
}

}  // namespace

LoopbackAdmission AdmitLoopbackRequest(const LoopbackRequest& request, const LoopbackIdentity& server) {
  LoopbackAdmission answer;
  const std::string own_origin = "http://" + server.host;
  if (request.host != server.host) {
    answer.status = kRefusedForbidden;
    return answer;
  }
  if (!request.origin.empty() && request.origin != own_origin &&
      std::find(server.origins.begin(), server.origins.end(), request.origin) == server.origins.end()) {
    answer.status = kRefusedForbidden;
    return answer;
  }
  // "/" SECRET "/" NAME; the name may be empty, the secret may not.
  std::string_view target = request.target;
  answer.status = kRefusedNotFound;
  if (server.secret.empty() || !target.starts_with('/')) return answer;
  target.remove_prefix(1);
  size_t slash = target.find('/');
  if (slash == std::string_view::npos || !SameSecret(target.substr(0, slash), server.secret)) return answer;
  std::string_view name = target.substr(slash + 1);
  if (ClimbsOut(name.substr(0, name.find('?')))) return answer;
  answer.status = 0;
  answer.entry_text = name;
  return answer;
}

std::vector<ByteRange> SatisfiableRanges(const std::vector<AskedRange>& asked, uint64_t size) {
  std::vector<ByteRange> ranges;
  if (size == 0) return ranges;
  for (auto [first, last] : asked) {
    ByteRange range;
    if (first < 0 && last < 0) {
      continue;  // "-": no bytes named
    } else if (first < 0) {
      // The last `last` bytes, or the whole entry when it is shorter.
      if (last == 0) continue;
      range = {size - std::min<uint64_t>(static_cast<uint64_t>(last), size), size - 1};
    } else {
      if (static_cast<uint64_t>(first) >= size) continue;
      range.first = static_cast<uint64_t>(first);
      range.last = last < 0 ? size - 1 : std::min<uint64_t>(static_cast<uint64_t>(last), size - 1);
      if (range.last < range.first) continue;
    }
    ranges.push_back(range);
  }
  return ranges;
}

std::string SecretText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace onebook::protocol
