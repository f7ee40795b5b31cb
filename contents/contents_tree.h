// The contents tree without a display: the node stream stored in the
// contents entry, the nodes it loads into, and a walk in contents order.
//
// The stream (all integers 32-bit signed, little-endian):
//
//   RootCount, then RootCount records, each followed at once by the records
//   of its own descendants. One record:
//
//   TextLength | Text | Level | ImageIndex | StateIndex | SelectedIndex |
//   DataSize | Data | ChildCount
//
// Books come from anywhere, so the loader believes no count or size: it
// never reads past the end, allocates only for bytes that are really there,
// nests with an explicit stack instead of the C++ one, and stops at
// kMaxContentsNodes nodes. The contents entry of a book is read only up to
// kMaxContentsStreamBytes. A node costs its fixed size (about 150 bytes)
// and a copy of the caption and data block its record holds, so loading a
// book's contents takes at most twice that stream size and 40 MB besides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace onebook::archive {
class BookImage;
}

namespace onebook::contents {

// No contents stream yields more nodes than this: a record takes as little
// as 28 bytes, and each node as much as 150 bytes besides, so a stream of
// bare records would otherwise cost five times its size. A contents entry
// within kMaxContentsStreamBytes holds at most about 120,000 nodes that
// open a page, so real books stay far below.
inline constexpr size_t kMaxContentsNodes = 250000;
// The largest contents entry a book's contents are read from: the stream
// and the copies its nodes keep stay below this twice over. The builder
// writes no larger one.
inline constexpr size_t kMaxContentsStreamBytes = size_t{64} << 20;
// What the reader is told when a book's contents hold more than either.
std::string ContentsTooLargeMessage();

// A forward-only reader over the bytes of a contents stream. A read that
// cannot be satisfied in full consumes nothing and gives nothing.
class ContentsStream {
 public:
  explicit ContentsStream(std::string_view bytes) : bytes_(bytes) {}

  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }

  std::optional<int32_t> ReadInt32();
  // The next `count` bytes, viewed in place (valid as long as the bytes the
  // stream was made from).
  std::optional<std::string_view> ReadBytes(size_t count);

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

// A counted string: a 32-bit length, then that many bytes; a length of 0 or
// less gives an empty string and reads no bytes. An absent stream gives an
// empty string. Nothing when the stream ends before the length or before
// the last byte.
std::optional<std::string> ReadCountedString(ContentsStream* stream);

class ContentsNode {
 public:
  explicit ContentsNode(std::string text) : caption(std::move(text)) {}
  // Frees the subtree without recursion: a loaded tree may be nested as
  // deeply as the book likes.
  ~ContentsNode();
  // Nodes stay where they were made: children point at their parent.
  ContentsNode(const ContentsNode&) = delete;
  ContentsNode& operator=(const ContentsNode&) = delete;

  std::string caption;
  // The values stored with the node. Level only decided where the node was
  // put; the pictures are recomputed by whoever shows the tree.
  int32_t Level = 0;
  int32_t ImageIndex = 0;
  int32_t StateIndex = -1;
  int32_t SelectedIndex = 0;
  // The node's data block as stored; absent when the record's DataSize was
  // 0 or less. For contents nodes it is a TocNodeData (toc_node_data.h).
  std::optional<std::string> data;

  // The node this one is a child of; null for a top-level node.
  ContentsNode* parent() const { return parent_; }
  // Its place among its parent's children (or the top-level nodes), from 0.
  size_t index() const { return index_; }
  const std::vector<std::unique_ptr<ContentsNode>>& children() const { return children_; }

  // Adds a node after this one's last child.
  ContentsNode& AppendChild(std::string text);

 private:
  friend class ContentsTree;  // places top-level nodes
  ContentsNode* parent_ = nullptr;
  size_t index_ = 0;
  std::vector<std::unique_ptr<ContentsNode>> children_;
};

// The nodes of a tree view that is filled from a contents stream.
class ContentsTree {
 public:
  // Raised once for each node as it is loaded: after the node has its
  // place, indexes and data block, before its children are read. The
  // handler must not change the tree.
  using NodeLoadedEvent = std::function<void(ContentsTree& sender, ContentsNode& node)>;
  NodeLoadedEvent OnNodeLoaded;

  // Replaces every node by those read from `stream`, from its current
  // position. An absent stream leaves the tree as it is; an empty one, or a
  // RootCount of 0 or less, leaves it empty.
  //
  // A stream that ends inside a value stops the loading there. The nodes
  // whose records were read in full stay, in the places the complete
  // stream would have given them; the record that was cut adds no node.
  // Keeping them shows the reader as much of a damaged contents as there
  // is, and truncated() says it was damaged.
  void LoadFromStream(ContentsStream* stream);
  void LoadFromBytes(std::string_view bytes);

  // True when the last load stopped because the stream ended inside a
  // value. An empty stream is not truncated: it is what an absent contents
  // entry gives.
  bool truncated() const { return truncated_; }
  // True when the last load stopped after kMaxContentsNodes nodes, with
  // records still to read; the nodes read stay, as for a truncated stream.
  // Also when LoadContentsEntry found an entry larger than
  // kMaxContentsStreamBytes, which leaves the tree empty.
  bool too_large() const { return too_large_; }

  const std::vector<std::unique_ptr<ContentsNode>>& top_level() const { return top_level_; }
  bool empty() const { return top_level_.empty(); }
  // The nodes `node` stands among: its parent's children, or the top-level
  // nodes; node.index() is its place there.
  const std::vector<std::unique_ptr<ContentsNode>>& SiblingsOf(const ContentsNode& node) const {
    return node.parent() != nullptr ? node.parent()->children() : top_level_;
  }

  // Adds a node after the last top-level node.
  ContentsNode& AppendTopLevel(std::string text);
  void Clear();

 private:
  struct LoadedNode {
    ContentsNode* node;
    int32_t child_count;
  };
  // Reads one record and puts its node in place; the caller reads the
  // children. Nothing, and no node, when the stream ends inside the record.
  std::optional<LoadedNode> ReadNode(ContentsStream& stream, ContentsNode* enclosing);

  friend void LoadContentsEntry(const archive::BookImage& image, ContentsTree& tree);

  std::vector<std::unique_ptr<ContentsNode>> top_level_;
  bool truncated_ = false;
  bool too_large_ = false;
};

// Calls `visit` for every node in contents order: a node, then its
// descendants, then its next sibling; depth 0 for top-level nodes. Walks
// with its own stack, so any depth is safe.
void ForEachNodeInContentsOrder(const ContentsTree& tree,
                                const std::function<void(size_t depth, const ContentsNode& node)>& visit);

// The inflated bytes of the book's contents entry; empty when there is
// none, nothing when it inflates to more than kMaxContentsStreamBytes.
// Throws EZDecompressionError when it cannot be inflated.
std::optional<std::string> ReadContentsEntry(const archive::BookImage& image);

// Fills `tree` from the book's contents entry; an absent entry empties it,
// and so does one that inflates to more than kMaxContentsStreamBytes, which
// marks the tree too_large(). An entry that cannot be inflated throws
// EZDecompressionError and leaves the tree as it was.
void LoadContentsEntry(const archive::BookImage& image, ContentsTree& tree);

}  // namespace onebook::contents
