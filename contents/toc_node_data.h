// TocNodeData: the 512-byte data block of a contents node, naming the page
// the node opens.
//
//   offset 0    256 bytes  reserved (written as zeros, never read)
//   offset 256  1 byte     PageName length, 0 to 255; 0: no page
//   offset 257  255 bytes  PageName bytes; bytes past the length ignored
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "contents/contents_tree.h"

namespace onebook::contents {

inline constexpr size_t kTocNodeDataSize = 512;
inline constexpr size_t kPageNameLengthOffset = 256;
inline constexpr size_t kPageNameOffset = 257;
inline constexpr size_t kMaxPageNameLength = 255;

// The PageName held in a data block, exactly as stored (blanks and case
// kept: this is what becomes the current page). Nothing when the block is
// shorter than a TocNodeData or its length byte is 0.
std::optional<std::string_view> PageNameInBlock(std::string_view block);

// The same for a node; nothing too when the node has no data block.
std::optional<std::string_view> PageName(const ContentsNode& node);

// The node's PageName as it goes into an address: leading and trailing
// bytes of value 0x20 or less removed. May be empty when the stored name
// is all blanks; nothing where PageName() gives nothing.
std::optional<std::string_view> PageNameForAddress(const ContentsNode& node);

// A TocNodeData naming `page_name` (empty: a node that opens no page).
// Throws std::length_error for a name longer than 255 bytes, which the
// length byte cannot count.
std::string MakeTocNodeData(std::string_view page_name);

}  // namespace onebook::contents
