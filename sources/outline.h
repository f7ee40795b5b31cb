// A contents tree as the formats authors bring describe it: a list of
// items in reading order, each with its depth.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "contents/contents_tree.h"

namespace onebook::sources {

struct OutlineItem {
  size_t depth = 0;  // 0 for a top-level item
  std::string caption;
  std::string page;  // the page name as the node stores it; empty: no page
};

// The contents tree of `items`. An item deeper than one below the item
// before it is placed one below. A page name too long for a node (255
// bytes) loses its "#fragment"; one still too long throws SourceError
// naming `origin`.
contents::ContentsTree TreeFromOutline(const std::vector<OutlineItem>& items, const std::string& origin);

}  // namespace onebook::sources
