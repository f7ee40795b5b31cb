// Writing a contents tree as the node stream the viewer loads, for the book
// builder.
#pragma once

#include <string>
#include <string_view>

#include "contents/contents_tree.h"

namespace onebook::contents {

// The stream for `tree`, records in contents order. What is written is
// derived from each node's place rather than copied from it, so that any
// tree (also one loaded from a damaged book) comes out well formed:
//   Level         the node's depth, 0 at the top level;
//   pictures      0/-1/0 at the top level and 2/-1/2 below (closed book and
//                 page; the viewer recomputes them when it draws anyway);
//   data block    a fresh TocNodeData with the node's PageName, or with
//                 length 0 when the node has none.
// Throws std::length_error when a caption or a list of children is too
// long for a 32-bit count.
std::string WriteContentsStream(const ContentsTree& tree);

// The same for lists that hold no tree: the first count, then one record a
// node, each written as WriteContentsStream writes it, in contents order.
void AppendRootCount(std::string& out, size_t top_level_nodes);
void AppendContentsRecord(std::string& out, size_t depth, std::string_view caption,
                          std::string_view page_name, size_t children);

}  // namespace onebook::contents
