#include "contents/contents_writer.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "contents/toc_node_data.h"

namespace onebook::contents {
namespace {

void WriteInt32(std::string& out, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i, bits >>= 8) out.push_back(static_cast<char>(bits & 0xFF));
}

// Every count the stream holds is a signed 32-bit value.
int32_t Count(size_t size, const char* what) {
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error(std::string("contents tree too large: ") + what);
  return static_cast<int32_t>(size);
}

}  // namespace

void AppendRootCount(std::string& out, size_t top_level_nodes) {
  WriteInt32(out, Count(top_level_nodes, "too many top-level nodes"));
}

void AppendContentsRecord(std::string& out, size_t depth, std::string_view caption, std::string_view page_name,
                          size_t children) {
  bool top_level = depth == 0;
  WriteInt32(out, Count(caption.size(), "caption longer than 2 GB"));
  out.append(caption);
  WriteInt32(out, Count(depth, "nested too deeply"));
  WriteInt32(out, top_level ? 0 : 2);   // ImageIndex
  WriteInt32(out, -1);                  // StateIndex: the tree has no state pictures
  WriteInt32(out, top_level ? 0 : 2);   // SelectedIndex
  WriteInt32(out, static_cast<int32_t>(kTocNodeDataSize));
  out.append(MakeTocNodeData(page_name));
  WriteInt32(out, Count(children, "too many children"));
}

std::string WriteContentsStream(const ContentsTree& tree) {
  std::string out;
  AppendRootCount(out, tree.top_level().size());
  // Contents order is the stream's record order: each record is followed by
  // those of its descendants, then by its next sibling's.
  ForEachNodeInContentsOrder(tree, [&out](size_t depth, const ContentsNode& node) {
    AppendContentsRecord(out, depth, node.caption, PageName(node).value_or(std::string_view()),
                         node.children().size());
  });
  return out;
}

}  // namespace onebook::contents
