// Looking into a book about to be written, for the tests of its sources.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "contents/contents_tree.h"
#include "contents/toc_node_data.h"
#include "sources/source_book.h"

namespace onebook::testing {

// The entry names, in byte order.
inline std::vector<std::string> EntryNames(const sources::SourceBook& book) {
  std::vector<std::string> names;
  for (const auto& entry : book.entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string EntryContent(const sources::SourceBook& book, std::string_view name) {
  for (const auto& entry : book.entries)
    if (entry.name == name) return entry.content();
  return "(no entry " + std::string(name) + ")";
}

// "depth caption = page" of every contents node, joined by "|".
inline std::string ContentsOutline(const sources::SourceBook& book) {
  contents::ContentsTree tree;
  tree.LoadFromBytes(EntryContent(book, "XTOC.MRVC"));
  std::string outline;
  contents::ForEachNodeInContentsOrder(tree, [&](size_t depth, const contents::ContentsNode& node) {
    if (!outline.empty()) outline += "|";
    outline += std::to_string(depth) + " " + node.caption;
    if (auto page = contents::PageName(node)) outline += " = " + std::string(*page);
  });
  return outline;
}

}  // namespace onebook::testing
