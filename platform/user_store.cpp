/*
 * Keeps string values in a text file: a header line, then one line per value with four escaped
 * fields separated by tabs. Reading parses the whole text into records and searches them. Writing
 * does the same under a lock file, changes or adds a record, formats them all again and replaces
 * the file. Lines that do not parse travel along as raw records, so a write does not lose them.
 */
#include "platform/user_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/file_system.h"
#include "text/address_text.h"

namespace onebook::platform {
namespace {

constexpr std::string_view kHeader = "onebook user store 1";
constexpr char kFieldSeparator = '\t';

// Either `raw` is empty and the four fields hold, or `raw` holds the line and the fields are
// empty.
struct Record {
  std::string key, section, name, value;
  std::string raw;  // a line that did not parse, kept as it was
};

// An empty or relative HOME is passed over in favour of the password database's entry.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  if (const struct passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  throw FileError("cannot find the home folder for the bookmark store", 0);
}


// Makes every missing folder of an absolute path; the last one, the
// store's own folder, private to the user.
void ForceFolders(const std::string& path) {
  std::string so_far;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    so_far = path.substr(0, end);
    bool last = end == path.size();
    // A folder that exists is accepted and keeps its mode. For "/home/u/.config/onebook" four
    // calls are made, and only the last asks for 0700.
    if (SystemCalls().mkdirat(AT_FDCWD, so_far.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST)
      throw FileError("cannot create folder \"" + so_far + "\": " + std::strerror(errno), errno);
    start = end + 1;
  }
}

std::vector<Record> ParseStore(std::string_view text) {
  std::vector<Record> records;
  bool first = true;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Only the first line can be the header; a first line that differs is parsed like the rest.
    if (first) {
      first = false;
      if (line == kHeader) continue;
    }
    std::vector<std::string> fields;
    bool parsed = true;
    for (size_t start = 0;;) {
      auto tab = line.find(kFieldSeparator, start);
      auto field = UnescapeStoreField(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
      if (!field) parsed = false;
      fields.push_back(field.value_or(""));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    // Four fields mean exactly three tabs. Other lines are kept raw, except a blank one, which is
    // dropped.
    if (parsed && fields.size() == 4)
      records.push_back({fields[0], fields[1], fields[2], fields[3], {}});
    else if (!line.empty())
      records.push_back({{}, {}, {}, {}, std::string(line)});
  }
  return records;
}

std::string FormatStore(const std::vector<Record>& records) {
  std::string text(kHeader);
  text += '\n';
  for (const Record& record : records) {
    if (!record.raw.empty()) {
      text += record.raw;
    } else {
      text += EscapeStoreField(record.key) + kFieldSeparator + EscapeStoreField(record.section) +
              kFieldSeparator + EscapeStoreField(record.name) + kFieldSeparator +
              EscapeStoreField(record.value);
    }
    text += '\n';
  }
  return text;
}

std::string ReadStoreText(const std::string& path) {
  try {
    return ReadWholeFile(path);
  } catch (const FileError& error) {
    // A missing file is an empty store. Other errors must reach Write: taken as empty, they would
    // make it replace a full store with one holding a single value.
    if (error.error_number() == ENOENT) return {};
    throw;
  }
}

bool Matches(const Record& record, std::string_view key, std::string_view section, std::string_view name) {
  // Raw records have empty fields, so without the first test they would match a lookup by three
  // empty names.
  return record.raw.empty() && record.key == key && record.section == section && record.name == name;
}

}  // namespace

std::string EscapeStoreField(std::string_view field) {
  std::string escaped;
  for (char c : field) {
    // As a signed char, a byte from 0x80 up would be negative and count as a control byte, so
    // UTF-8 text would be escaped too. The text "5%" followed by a tab becomes "5%25%09".
    auto byte = static_cast<unsigned char>(c);
    if (byte == '%' || byte < 0x20 || byte == 0x7f)
      text::AppendPercentEscape(escaped, byte);
    else
      escaped += c;
  }
  return escaped;
}

std::optional<std::string> UnescapeStoreField(std::string_view field) { return text::PercentDecodeStrict(field); }

std::string DefaultUserStorePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder = (config != nullptr && config[0] == '/') ? config : HomeFolder() + "/.config";
  return folder + "/onebook/bookmarks";
}

UserStore::UserStore(std::string path) : path_(std::move(path)) {}

std::optional<std::string> UserStore::Read(std::string_view key, std::string_view section,
                                           std::string_view name) const {
  try {
    for (const Record& record : ParseStore(ReadStoreText(path_)))
      if (Matches(record, key, section, name)) return record.value;
  } catch (const FileError&) {
    // Unreadable reads as absent.
  }
  return std::nullopt;
}

void UserStore::Write(std::string_view key, std::string_view section, std::string_view name,
                      std::string_view value) const {
  // The lock file stands beside the store, so the folder has to exist before the lock is taken.
  ForceFolders(text::FolderOf(path_));
  // Read, change and replace under the lock, so that a value another
  // process stores meanwhile is not overwritten with an older file.
  FileLock lock(path_ + ".lock");
  std::vector<Record> records = ParseStore(ReadStoreText(path_));
  bool replaced = false;
  // The loop does not stop at a match: if the file holds the same address twice, both copies get
  // the new value, whereas Read returns the first.
  for (Record& record : records)
    if (Matches(record, key, section, name)) {
      record.value = value;
      replaced = true;
    }
  if (!replaced) records.push_back({std::string(key), std::string(section), std::string(name), std::string(value), {}});
  std::string text = FormatStore(records);
  // Declared after the lock, the writer is destroyed before it, so the lock covers the whole
  // replacement.
  AtomicFileWriter writer(path_, 0600);
  writer.Write(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  writer.Commit();
}

}  // namespace onebook::platform
