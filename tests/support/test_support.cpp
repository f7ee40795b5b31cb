/*
 * Small helpers that build book images from names and contents, write test files and read a
 * process's peak memory. Book puts the fake viewer in front, BookAfter appends the entries, and
 * Entry deflates each content before RawEntry frames it.
 */
#include "tests/support/test_support.h"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "archive/entry_format.h"
#include "archive/zlib_codec.h"

namespace onebook::testing {

std::string FakeViewer() {
  // The literal is split because "E" would otherwise be read as part of the hexadecimal escape.
  std::string viewer = "\x7f" "ELF fake viewer code ";
  viewer.append(archive::StartMarker());
  viewer.push_back('\0');
  viewer.append(" more code\n");
  return viewer;
}

std::string RawEntry(std::string_view name, std::string_view payload) {
  // The payload goes in as given, with no deflating and no check.
  return archive::EntryHead(name) + std::string(payload) + archive::EntryTail(name);
}

std::string Entry(std::string_view name, std::string_view content) {
  return RawEntry(name, archive::DeflateBuffer(content, Z_BEST_COMPRESSION, Z_DEFAULT_STRATEGY));
}

std::string BookAfter(std::string viewer, const std::vector<std::pair<std::string, std::string>>& entries) {
  // Entries keep the order of the list; nothing is sorted and repeated names stay.
  for (const auto& [name, content] : entries) viewer += Entry(name, content);
  return viewer;
}

std::string Book(const std::vector<std::pair<std::string, std::string>>& entries) {
  return BookAfter(FakeViewer(), entries);
}

std::vector<archive::PendingEntry> PendingEntries(const std::vector<std::pair<std::string, std::string>>& list) {
  std::vector<archive::PendingEntry> entries;
  // The closure owns a copy of the content, so it can be called after the list is gone.
  for (const auto& [name, content] : list) entries.push_back({name, [content = content] { return content; }});
  return entries;
}

void WriteTestFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

long PeakMemoryKb(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  // Reached when the file cannot be opened or has no such line.
  return 0;
}

}  // namespace onebook::testing
