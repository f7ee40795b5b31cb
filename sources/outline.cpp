#include "sources/outline.h"

#include <algorithm>

#include "contents/toc_node_data.h"
#include "sources/source_book.h"

namespace onebook::sources {

contents::ContentsTree TreeFromOutline(const std::vector<OutlineItem>& items, const std::string& origin) {
  contents::ContentsTree tree;
  // The last node placed at each depth, from the top down.
  std::vector<contents::ContentsNode*> open;
  for (const OutlineItem& item : items) {
    size_t depth = std::min(item.depth, open.size());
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
