#include "archive/entry_format.h"

namespace onebook::archive {

std::string EntryHead(std::string_view name) {
  std::string head(StartMarker());
  head.append(name).push_back(kNameTerminator);
  return head;
}

std::string EntryTail(std::string_view name) {
  std::string tail(kEndMarker);
  tail.append(name);
  return tail;
}

std::string UpperCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

std::string LowerCaseAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

std::string_view TrimControlAndBlank(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view EntryExtension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (name.find_first_of("\\:", dot) != std::string_view::npos) return {};
  return name.substr(dot);
}

}  // namespace onebook::archive
