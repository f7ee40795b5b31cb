#include "sources/outline.h"

#include <algorithm>
#include <cstdint>

#include "contents/contents_writer.h"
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

std::string ContentsStreamFromOutline(const std::vector<OutlineItem>& items, const std::string& origin) {
  if (items.empty()) return {};
  if (items.size() > kMaxOutlineItems) throw SourceError(origin + ": " + TooManyItemsMessage());
  // Where each item is placed, and how many children it gets: a record
  // holds its count of children, so both are known before one is written.
  std::vector<uint32_t> depths(items.size());
  std::vector<uint32_t> children(items.size());
  std::vector<size_t> open;  // the last item placed at each depth, from the top down
  size_t top_level = 0;
  size_t stream_size = 4;    // RootCount
  for (size_t i = 0; i < items.size(); ++i) {
    size_t depth = std::min(items[i].depth, open.size());
    if (depth >= kMaxOutlineDepth)
      throw SourceError(origin + ": the contents nest deeper than " + std::to_string(kMaxOutlineDepth) + " levels");
    stream_size += RecordSize(items[i]);
    if (stream_size > contents::kMaxContentsStreamBytes)
      throw SourceError(origin + ": the contents take more than " +
                        std::to_string(contents::kMaxContentsStreamBytes >> 20) + " MiB, more than the viewer reads");
    open.resize(depth);
    if (depth == 0) ++top_level;
    else ++children[open.back()];
    depths[i] = static_cast<uint32_t>(depth);
    open.push_back(i);
  }

  std::string stream;
  stream.reserve(stream_size);
  contents::AppendRootCount(stream, top_level);
  for (size_t i = 0; i < items.size(); ++i) {
    std::string_view page = items[i].page;
    if (page.size() > contents::kMaxPageNameLength) page = page.substr(0, page.find('#'));
    if (page.size() > contents::kMaxPageNameLength)
      throw SourceError(origin + ": the page name \"" + std::string(page) + "\" is longer than 255 bytes");
    contents::AppendContentsRecord(stream, depths[i], items[i].caption, page, children[i]);
  }
  return stream;
}

}  // namespace onebook::sources
