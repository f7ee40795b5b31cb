#include "sources/source_book.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "archive/entry_format.h"
#include "platform/file_system.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

namespace fs = std::filesystem;

bool SameFile(const fs::path& a, const std::string& b) {
  std::error_code error;
  return !b.empty() && fs::equivalent(a, b, error);
}

}  // namespace

std::string OrdinaryEntryName(std::string_view source_name) {
  std::string name = text::UpperCaseAscii(source_name);
  if (archive::IsInternalEntry(name))
    throw SourceError("\"" + std::string(source_name) +
                      "\": names ending in .mrvc are reserved for the viewer's own data");
  return name;
}

void SourceBook::AddFile(std::string_view source_name, std::function<std::string()> content) {
  std::string name = OrdinaryEntryName(source_name);
  source_names[name] = source_name;
  entries.push_back({std::move(name), std::move(content)});
}

std::vector<std::string> ListSourceFiles(const std::string& folder, const std::string& skip_path) {
  std::error_code error;
  if (!fs::is_directory(folder, error))
    throw platform::FileError("cannot read source folder \"" + folder + "\": not a folder", ENOTDIR);
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && !SameFile(it->path(), skip_path))
      files.push_back(it->path().lexically_relative(folder).generic_string());
  }
  if (error) throw platform::FileError("cannot read source folder \"" + folder + "\": " + error.message(), error.value());
  // Byte order, so that messages about the source come out the same on
  // every run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace onebook::sources
