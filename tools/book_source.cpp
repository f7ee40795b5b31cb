/*
 * Walks a source folder once and turns each file into a named entry with a function that yields
 * its bytes. Files in the reserved table get internal entry names, and the rest go through AddFile
 * under their relative names. The contents text waits until the walk is over, because its page
 * references are looked up among the names gathered by then.
 */
#include "tools/book_source.h"

#include <set>

#include "archive/entry_format.h"
#include "contents/contents_text.h"
#include "contents/contents_writer.h"
#include "platform/file_system.h"
#include "protocol/address_lookup.h"
#include "sources/generated_settings.h"
#include "text/ascii.h"

namespace onebook::tools {
namespace {

// The whole relative name is compared, so "Logo.BMP" matches while "images/logo.bmp" is an
// ordinary file. The table's names must stay in lower case.
const ReservedSource* FindReserved(std::string_view relative_name) {
  std::string lowered = text::LowerCaseAscii(relative_name);
  for (const ReservedSource& reserved : kReservedSources)
    if (lowered == reserved.file) return &reserved;
  return nullptr;
}

}  // namespace

sources::SourceBook ReadBookSource(const std::string& source_folder, const std::string& skip_path,
                                   bool follow_links) {
  sources::SourceBook book;
  std::string contents_file;
  for (const std::string& relative : sources::ListSourceFiles(source_folder, skip_path)) {
    if (!follow_links) sources::RefuseLinkLeadingOut(source_folder, relative);
    std::string full = source_folder + "/" + relative;
    if (const ReservedSource* reserved = FindReserved(relative)) {
      if (reserved->entry == archive::kContentsEntry) {
        contents_file = full;
        book.contents_origin = relative;
        continue;  // converted below, once every page name is known
      }
      bool settings = reserved->entry == archive::kSettingsEntry;
      if (settings) book.settings_origin = relative;
      // Captures copies, since the function runs after this loop's variables are gone.
      book.entries.push_back({std::string(reserved->entry), [full, settings] {
                                std::string bytes = platform::ReadWholeFile(full);
                                return settings ? sources::WithCrLfLineEnds(bytes) : bytes;
                              }});
      continue;
    }
    book.AddFile(relative, [full] { return platform::ReadWholeFile(full); });
  }

  if (!contents_file.empty()) {
    std::set<std::string> names;
    for (const auto& entry : book.entries) names.insert(entry.name);
    std::string stream = contents::WriteContentsStream(contents::ParseContentsText(
        platform::ReadWholeFile(contents_file), [&](std::string_view page) {
          // Found as the viewer finds it: "search.html?q=x" and
          // "caf%C3%A9.htm" name pages too.
          return protocol::FindUnderEntryNames(
              page, [&](const std::string& name) { return names.count(text::UpperCaseAscii(name)) != 0; });
        }));
    // The converted stream is kept in the function itself, so the contents file is not read again.
    book.entries.push_back({std::string(archive::kContentsEntry), [stream] { return stream; }});
  }
  return book;
}

}  // namespace onebook::tools
