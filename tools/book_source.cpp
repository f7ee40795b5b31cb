#include "tools/book_source.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "archive/entry_format.h"
#include "contents/contents_text.h"
#include "contents/contents_writer.h"
#include "platform/file_system.h"
#include "text/ascii.h"

namespace onebook::tools {
namespace {

namespace fs = std::filesystem;

const ReservedSource* FindReserved(std::string_view relative_name) {
  std::string lowered = text::LowerCaseAscii(relative_name);
  for (const ReservedSource& reserved : kReservedSources)
    if (lowered == reserved.file) return &reserved;
  return nullptr;
}

bool SameFile(const fs::path& a, const std::string& b) {
  std::error_code error;
  return !b.empty() && fs::equivalent(a, b, error);
}

}  // namespace

std::string WithCrLfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<archive::PendingEntry> ReadBookSource(const std::string& source_folder,
                                                  const std::string& skip_path) {
  std::error_code error;
  if (!fs::is_directory(source_folder, error))
    throw platform::FileError("cannot read source folder \"" + source_folder + "\": not a folder", ENOTDIR);

  std::vector<archive::PendingEntry> entries;
  std::string contents_file;
  // Walked in name order so that messages about the source come out the
  // same on every run.
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(source_folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && !SameFile(it->path(), skip_path)) files.push_back(it->path());
  }
  if (error) throw platform::FileError("cannot read source folder \"" + source_folder + "\": " + error.message(), error.value());
  std::sort(files.begin(), files.end());

  for (const fs::path& path : files) {
    std::string relative = path.lexically_relative(source_folder).generic_string();
    std::string full = path.string();
    if (const ReservedSource* reserved = FindReserved(relative)) {
      if (reserved->entry == archive::kContentsEntry) {
        contents_file = full;
        continue;  // converted below, once every page name is known
      }
      bool settings = reserved->entry == archive::kSettingsEntry;
      entries.push_back({std::string(reserved->entry), [full, settings] {
                           std::string bytes = platform::ReadWholeFile(full);
                           return settings ? WithCrLfLineEnds(bytes) : bytes;
                         }});
      continue;
    }
    std::string name = text::UpperCaseAscii(relative);
    if (archive::IsInternalEntry(name))
      throw BookSourceError("\"" + relative + "\": names ending in .mrvc are reserved for the viewer's own data");
    entries.push_back({name, [full] { return platform::ReadWholeFile(full); }});
  }

  if (!contents_file.empty()) {
    std::set<std::string> names;
    for (const auto& entry : entries) names.insert(entry.name);
    std::string stream = contents::WriteContentsStream(contents::ParseContentsText(
        platform::ReadWholeFile(contents_file), [&](std::string_view page) {
          return names.count(text::UpperCaseAscii(page)) != 0;
        }));
    entries.push_back({std::string(archive::kContentsEntry), [stream] { return stream; }});
  }
  return entries;
}

}  // namespace onebook::tools
