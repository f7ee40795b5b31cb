// A contents tree as the formats authors bring describe it: a list of
// items in reading order, each with its depth.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "contents/contents_tree.h"

namespace onebook::sources {

// No contents document gives more items than the viewer loads nodes, and
// none nests them deeper than this: real books stay within a dozen levels.
inline constexpr size_t kMaxOutlineItems = contents::kMaxContentsNodes;
inline constexpr size_t kMaxOutlineDepth = 256;

// For the readers of contents documents, before they add an item to the
// `count` they hold: throws SourceError once there would be more than
// kMaxOutlineItems, so that a small document of many thousand empty
// elements is refused before it costs more than its size.
void CheckRoomForOutlineItem(size_t count);

struct OutlineItem {
  size_t depth = 0;  // 0 for a top-level item
  std::string caption;
  std::string page;  // the page name as the node stores it; empty: no page
};

// The contents stream of `items`, as the book's contents entry holds it;
// empty when there are none. An item deeper than one below the item before
// it is placed one below. A page name too long for a node (255 bytes) loses
// its "#fragment"; one still too long throws SourceError naming `origin`,
// as do more than kMaxOutlineItems items, a node placed deeper than
// kMaxOutlineDepth, and a stream larger than the viewer reads
// (contents::kMaxContentsStreamBytes). Written straight from the items: each
// costs the stream its record, and nothing else beside it.
std::string ContentsStreamFromOutline(const std::vector<OutlineItem>& items, const std::string& origin);

}  // namespace onebook::sources
