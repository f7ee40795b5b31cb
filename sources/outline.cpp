#include "sources/outline.h"

#include <algorithm>

#include "contents/toc_node_data.h"
#include "sources/source_book.h"

namespace onebook::sources {

namespace {

std::string TooManyItemsMessage() {
  return "the contents list more than " + std::to_string(kMaxOutlineItems) + " entries";
}

// The bytes a node's record takes in the contents stream: five counts and
// its caption, the data block and the count of its children.
size_t RecordSize(const OutlineItem& item) { return 7 * 4 + item.caption.size() + contents::kTocNodeDataSize; }

}  // namespace

void CheckRoomForOutlineItem(size_t count) {
  if (count >= kMaxOutlineItems) throw SourceError(TooManyItemsMessage());
}

contents::ContentsTree TreeFromOutline(const std::vector<OutlineItem>& items, const std::string& origin) {
  if (items.size() > kMaxOutlineItems) throw SourceError(origin + ": " + TooManyItemsMessage());
  contents::ContentsTree tree;
  // The last node placed at each depth, from the top down.
  std::vector<contents::ContentsNode*> open;
  size_t stream_size = 4;  // RootCount
  for (const OutlineItem& item : items) {
    size_t depth = std::min(item.depth, open.size());
    if (depth >= kMaxOutlineDepth)
      throw SourceError(origin + ": the contents nest deeper than " + std::to_string(kMaxOutlineDepth) + " levels");
    stream_size += RecordSize(item);
    if (stream_size > contents::kMaxContentsStreamBytes)
      throw SourceError(origin + ": the contents take more than " +
                        std::to_string(contents::kMaxContentsStreamBytes >> 20) + " MiB, more than the viewer reads");
    open.resize(depth);
    contents::ContentsNode& node =
        depth == 0 ? tree.AppendTopLevel(item.caption) : open.back()->AppendChild(item.caption);
    std::string page = item.page;
    if (page.size() > contents::kMaxPageNameLength) page = page.substr(0, page.find('#'));
    if (page.size() > contents::kMaxPageNameLength)
      throw SourceError(origin + ": the page name \"" + page + "\" is longer than 255 bytes");
    node.data = contents::MakeTocNodeData(page);
    open.push_back(&node);
  }
  return tree;
}

}  // namespace onebook::sources
