#include "archive/book_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <utility>

#include "archive/extract.h"
#include "platform/file_system.h"
#include "text/address_text.h"

namespace onebook::archive {
namespace {

constexpr std::string_view kFolderPrefix = "TMP";
// Enough draws that only a folder full of squatted names exhausts them.
constexpr int kFolderNameAttempts = 1000;


// A number below `limit` in decimal without leading zeros.
bool IsFolderNumber(std::string_view digits, unsigned limit) {
  if (digits.empty() || digits.size() > 5 || (digits.size() > 1 && digits[0] == '0')) return false;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value < limit;
}

// Seeded from the clock at every extraction as the name asks, with the
// system's entropy mixed in so that two viewers started in the same tick do
// not draw the same pairs in the same order.
std::mt19937 FolderNumberGenerator() {
  std::random_device entropy;
  auto ticks = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::seed_seq seed{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32), entropy()};
  return std::mt19937(seed);
}

// Makes a folder of a name not seen before inside `parent`; returns it open.
platform::FileDescriptor CreateFreshBookFolder(int parent, std::string& name) {
  std::mt19937 generator = FolderNumberGenerator();
  std::uniform_int_distribution<unsigned> first(0, kFirstNumberLimit - 1);
  std::uniform_int_distribution<unsigned> second(0, kSecondNumberLimit - 1);
  for (int attempt = 1;; ++attempt) {
    unsigned a = first(generator);
    unsigned b = second(generator);
    name = BookFolderName(a, b);
    try {
      return platform::CreateFolderAt(parent, name, 0700);
    } catch (const platform::FileError& error) {
      // Someone else's folder, file or link of that name: draw again.
      if (error.error_number() != EEXIST || attempt == kFolderNameAttempts) throw;
    }
  }
}

}  // namespace

std::string BookFolderName(unsigned first, unsigned second) {
  return std::string(kFolderPrefix) + std::to_string(first) + "-" + std::to_string(second);
}

bool IsBookFolderName(std::string_view name) {
  if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) return false;
  name.remove_prefix(kFolderPrefix.size());
  auto dash = name.find('-');
  if (dash == std::string_view::npos) return false;
  return IsFolderNumber(name.substr(0, dash), kFirstNumberLimit) &&
         IsFolderNumber(name.substr(dash + 1), kSecondNumberLimit);
}

std::string FolderAddress(std::string_view folder_path) {
  std::string address = std::string(kFileScheme) + text::PercentEncodePath(folder_path);
  if (address.back() != '/') address += '/';
  return address;
}

std::optional<std::string> FolderPathOfAddress(std::string_view address) {
  if (address.substr(0, kFileScheme.size()) != kFileScheme) return std::nullopt;
  address.remove_prefix(kFileScheme.size());
  if (address.empty() || address[0] != '/') return std::nullopt;
  std::string path = text::PercentDecode(address);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

EmptyBookFolder CreateBookFolder(const std::string& temporary_folder) {
  platform::FileDescriptor parent = platform::OpenFolder(temporary_folder);
  std::string name;
  platform::FileDescriptor folder = CreateFreshBookFolder(parent.get(), name);
  return {text::JoinPath(temporary_folder, name), std::move(folder)};
}

void ExtractBookInto(const BookImage& book, const EmptyBookFolder& folder, const std::function<void()>& before_entry) {
  ExtractEntries(book, folder.folder.get(), {}, before_entry);
}

void ExtractBook(const BookImage& book, std::string& base_location, const std::string& temporary_folder,
                 const std::function<void()>& before_entry) {
  EmptyBookFolder folder = CreateBookFolder(temporary_folder);
  base_location = FolderAddress(folder.path);
  ExtractBookInto(book, folder, before_entry);
}

bool DeleteFolder(const std::string& folder_path) {
  auto slash = folder_path.rfind('/');
  if (slash == std::string::npos || slash + 1 == folder_path.size()) return false;
  try {
    platform::FileDescriptor parent = platform::OpenFolder(slash == 0 ? "/" : folder_path.substr(0, slash));
    struct stat info {};
    std::string name = folder_path.substr(slash + 1);
    // A folder only: a file or a link of that name is not ours to remove.
    if (platform::SystemCalls().fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode))
      return false;
    return platform::RemoveFolderTreeAt(parent.get(), name);
  } catch (const platform::FileError&) {
    return false;
  }
}

std::string MoveIntoBookFolder(std::string_view stored_address, std::string_view base_location) {
  // base_location is ".../TMPa-b/": its parent part ends at the slash
  // before the folder's name.
  if (base_location.size() < 2 || base_location.back() != '/') return std::string(stored_address);
  auto parent_end = base_location.rfind('/', base_location.size() - 2);
  if (parent_end == std::string_view::npos) return std::string(stored_address);
  std::string_view parent = base_location.substr(0, parent_end + 1);
  if (stored_address.substr(0, parent.size()) != parent) return std::string(stored_address);
  std::string_view rest = stored_address.substr(parent.size());
  auto slash = rest.find('/');
  if (slash == std::string_view::npos || !IsBookFolderName(rest.substr(0, slash)))
    return std::string(stored_address);
  return std::string(base_location) + std::string(rest.substr(slash + 1));
}

}  // namespace onebook::archive
