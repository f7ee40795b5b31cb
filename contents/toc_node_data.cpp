/*
 * Reads the page name out of a contents node's data block and builds such blocks. The names read
 * are views into the block, so what PageName() gives lasts only while the node's data stays
 * unchanged.
 */
#include "contents/toc_node_data.h"

#include <stdexcept>

#include "archive/entry_format.h"
#include "text/ascii.h"

namespace onebook::contents {

std::optional<std::string_view> PageNameInBlock(std::string_view block) {
  // A full-size block always holds the name: 257 + 255 = 512.
  if (block.size() < kTocNodeDataSize) return std::nullopt;
  // Through unsigned char a length byte of 200 stays 200; where char is signed it would become -56
  // and then a huge size_t.
  size_t length = static_cast<unsigned char>(block[kPageNameLengthOffset]);
  if (length == 0) return std::nullopt;
  return block.substr(kPageNameOffset, length);
}

std::optional<std::string_view> PageName(const ContentsNode& node) {
  if (!node.data) return std::nullopt;
  return PageNameInBlock(*node.data);
}

std::optional<std::string_view> PageNameForAddress(const ContentsNode& node) {
  std::optional<std::string_view> name = PageName(node);
  if (!name) return std::nullopt;
  return text::TrimControlAndBlank(*name);
}

std::string MakeTocNodeData(std::string_view page_name) {
  if (page_name.size() > kMaxPageNameLength)
    throw std::length_error("page name longer than 255 bytes: " + std::string(page_name.substr(0, 64)) + "...");
  std::string block(kTocNodeDataSize, '\0');
  block[kPageNameLengthOffset] = static_cast<char>(page_name.size());
  // Replaces as many bytes as it writes, so the block keeps its 512 bytes.
  block.replace(kPageNameOffset, page_name.size(), page_name);
  return block;
}

}  // namespace onebook::contents
