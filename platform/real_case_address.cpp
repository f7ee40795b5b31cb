#include "platform/real_case_address.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

namespace onebook::platform {
namespace {

bool EqualFoldingAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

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
    if (EqualFoldingAscii(entry->d_name, piece)) return std::string(entry->d_name);
  return std::nullopt;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Decode(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) return std::nullopt;
    decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
    i += 2;
  }
  return decoded;
}

std::string Encode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                 byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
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
  std::optional<std::string> folder = Decode(folder_address.substr(kFileScheme.size()));
  std::optional<std::string> relative = Decode(rest);
  if (!folder || !relative || relative->empty()) return std::nullopt;
  folder->pop_back();  // the closing "/"
  if (Exists(*folder + "/" + *relative)) return std::nullopt;
  std::optional<std::string> real = FindRealCasePath(*folder, *relative);
  if (!real) return std::nullopt;
  return std::string(folder_address) + Encode(*real) + std::string(suffix);
}

}  // namespace onebook::platform
