#include "archive/entry_format.h"

namespace onebook::archive {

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
  if (name.find_first_of("\\:", dot) != std::string_view::npos) return {};
  return name.substr(dot);
}

}  // namespace onebook::archive
