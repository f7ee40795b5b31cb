/*
 * Builds the byte strings that frame an entry's payload, and tells web pages from other files by
 * extension.
 */
#include "archive/entry_format.h"

#include "text/ascii.h"

namespace onebook::archive {

// Copies the name as it stands, so pass the stored form: a raw 0xB6 would end it early.
std::string EntryHead(std::string_view name) {
  std::string head(StartMarker());
  head.append(name).push_back(kNameTerminator);
  return head;
}

std::string EntryTail(std::string_view name) {
  std::string tail(EndMarker());
  tail.append(name);
  return tail;
}

std::string_view EntryExtension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // In "A.B\README" the last dot belongs to the folder, so the result is empty.
  if (name.find_first_of("\\:", dot) != std::string_view::npos) return {};
  return name.substr(dot);
}

bool IsWebPageName(std::string_view name) {
  const std::string_view extension = EntryExtension(name);
  // An empty extension equals none of these.
  for (std::string_view page : {".HTM", ".HTML", ".XHTML", ".XHT"})
    if (text::EqualIgnoringAsciiCase(extension, page)) return true;
  return false;
}

}  // namespace onebook::archive
