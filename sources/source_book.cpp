/*
 * Collects the files of a source and checks that they can become a book. Files are listed under
 * their source spelling, while entries are stored under upper-case names; the map between the two
 * lets messages quote what the author wrote. The content of a file is held as a function beside
 * its entry and is not called here. The extraction check works on the finished list of entries, so
 * it belongs after the last file is added.
 */
#include "sources/source_book.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "archive/entry_format.h"
#include "archive/extract.h"
#include "platform/file_system.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

namespace fs = std::filesystem;

bool SameFile(const fs::path& a, const std::string& b) {
  std::error_code error;
  // Compares the files themselves, so different spellings of one path match. If the comparison
  // fails, as when the skipped file does not exist yet, the answer is false and the file is
  // listed.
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
  // The map must be filled before the next line moves the name away.
  source_names[name] = source_name;
  entries.push_back({std::move(name), std::move(content)});
}

std::string SourceBook::SourceNameOf(const std::string& entry_name) const {
  auto found = source_names.find(entry_name);
  return found == source_names.end() ? entry_name : found->second;
}

std::vector<std::string> ListSourceFiles(const std::string& folder, const std::string& skip_path) {
  std::error_code error;
  if (!fs::is_directory(folder, error))
    throw platform::FileError("cannot read source folder \"" + folder + "\": not a folder", ENOTDIR);
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // This test follows symbolic links, so a link to a regular file is listed, while the
    // iterator's default options keep it from entering linked folders.
    if (it->is_regular_file(error) && !SameFile(it->path(), skip_path))
      files.push_back(it->path().lexically_relative(folder).generic_string());
  }
  // An iteration error ends the loop early; throwing here keeps a partial list from passing for
  // the whole folder.
  if (error) throw platform::FileError("cannot read source folder \"" + folder + "\": " + error.message(), error.value());
  // Byte order, so that messages about the source come out the same on
  // every run.
  std::sort(files.begin(), files.end());
  return files;
}

void RefuseLinkLeadingOut(const std::string& folder, const std::string& relative) {
  std::error_code error;
  fs::path path = fs::path(folder) / relative;
  if (!fs::is_symlink(path, error)) return;
  fs::path root = fs::canonical(folder, error);
  fs::path target = fs::canonical(path, error);
  auto [root_end, unused] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  // A link whose target cannot be resolved leaves an error set and is refused too.
  if (!error && root_end == root.end()) return;
  throw SourceError("\"" + relative + "\" is a symbolic link leading outside the source folder, to \"" +
                    target.string() + "\"; --follow-links takes it in all the same");
}

void CheckExtractable(const SourceBook& book) {
  std::map<std::string, std::string> files;  // extracted path -> entry name
  for (const archive::PendingEntry& entry : book.entries) {
    if (archive::ClassifyEntryForExtraction(entry.name) != archive::ExtractSkip::kNone) continue;
    auto [other, added] = files.try_emplace(archive::ExtractedPath(entry.name), entry.name);
    // Repeats of the very same entry name pass; only different names sharing one extracted path
    // are refused.
    if (!added && other->second != entry.name)
      throw SourceError("\"" + book.SourceNameOf(other->second) + "\" and \"" + book.SourceNameOf(entry.name) +
                        "\" would be extracted as one file");
  }
  for (const auto& [path, entry] : files) {
    // Looks up each folder above the file: for "A/B/C.HTM" these are "A" and "A/B", and neither
    // may also be a file.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      auto file = files.find(path.substr(0, slash));
      if (file != files.end())
        throw SourceError("\"" + book.SourceNameOf(file->second) + "\" and \"" + book.SourceNameOf(entry) +
                          "\": a file and a folder whose names differ only in letter case, which no folder "
                          "can hold both of");
    }
  }
}

}  // namespace onebook::sources
