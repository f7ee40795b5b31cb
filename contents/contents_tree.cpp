#include "contents/contents_tree.h"

#include <zlib.h>

#include <string>
#include <utility>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "archive/zlib_codec.h"

namespace onebook::contents {

std::optional<int32_t> ContentsStream::ReadInt32() {
  std::optional<std::string_view> bytes = ReadBytes(4);
  if (!bytes) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>((*bytes)[i]);
  return static_cast<int32_t>(value);
}

std::optional<std::string_view> ContentsStream::ReadBytes(size_t count) {
  // The one place that decides whether bytes are there: every count read
  // from the stream is checked here before anything is taken or allocated.
  if (count > remaining()) return std::nullopt;
  std::string_view bytes = bytes_.substr(position_, count);
  position_ += count;
  return bytes;
}

std::optional<std::string> ReadCountedString(ContentsStream* stream) {
  if (stream == nullptr) return std::string();
  std::optional<int32_t> length = stream->ReadInt32();
  if (!length) return std::nullopt;
  if (*length <= 0) return std::string();
  std::optional<std::string_view> bytes = stream->ReadBytes(static_cast<size_t>(*length));
  if (!bytes) return std::nullopt;
  return std::string(*bytes);
}

ContentsNode::~ContentsNode() {
  // Letting each child's destructor free its own children would nest one
  // call per level. Instead, move every descendant into one list and free
  // them one at a time, each after its own children were taken away.
  std::vector<std::unique_ptr<ContentsNode>> pending = std::move(children_);
  while (!pending.empty()) {
    std::unique_ptr<ContentsNode> node = std::move(pending.back());
    pending.pop_back();
    for (std::unique_ptr<ContentsNode>& child : node->children_) pending.push_back(std::move(child));
    node->children_.clear();
  }
}

ContentsNode& ContentsNode::AppendChild(std::string text) {
  children_.push_back(std::make_unique<ContentsNode>(std::move(text)));
  children_.back()->parent_ = this;
  children_.back()->index_ = children_.size() - 1;
  return *children_.back();
}

ContentsNode& ContentsTree::AppendTopLevel(std::string text) {
  top_level_.push_back(std::make_unique<ContentsNode>(std::move(text)));
  top_level_.back()->index_ = top_level_.size() - 1;
  return *top_level_.back();
}

void ContentsTree::Clear() { top_level_.clear(); }

namespace {

// One record's fields, read in stream order before the node is made.
struct NodeRecord {
  std::string text;
  int32_t level = 0;
  int32_t image_index = 0;
  int32_t state_index = 0;
  int32_t selected_index = 0;
  std::optional<std::string> data;
  int32_t child_count = 0;
};

bool ReadInto(ContentsStream& stream, int32_t& value) {
  std::optional<int32_t> read = stream.ReadInt32();
  if (!read) return false;
  value = *read;
  return true;
}

std::optional<NodeRecord> ReadNodeRecord(ContentsStream& stream) {
  NodeRecord record;
  std::optional<std::string> text = ReadCountedString(&stream);
  if (!text) return std::nullopt;
  record.text = std::move(*text);
  int32_t data_size = 0;
  if (!ReadInto(stream, record.level) || !ReadInto(stream, record.image_index) ||
      !ReadInto(stream, record.state_index) || !ReadInto(stream, record.selected_index) ||
      !ReadInto(stream, data_size))
    return std::nullopt;
  if (data_size > 0) {
    std::optional<std::string_view> data = stream.ReadBytes(static_cast<size_t>(data_size));
    if (!data) return std::nullopt;
    record.data.emplace(*data);
  }
  if (!ReadInto(stream, record.child_count)) return std::nullopt;
  return record;
}

}  // namespace

std::optional<ContentsTree::LoadedNode> ContentsTree::ReadNode(ContentsStream& stream,
                                                               ContentsNode* enclosing) {
  std::optional<NodeRecord> record = ReadNodeRecord(stream);
  if (!record) return std::nullopt;
  // Level 0 or less puts the node at the top level even when its record
  // stands among another node's children; its own children still follow it.
  ContentsNode& node = record->level > 0 && enclosing != nullptr
                           ? enclosing->AppendChild(std::move(record->text))
                           : AppendTopLevel(std::move(record->text));
  node.Level = record->level;
  node.ImageIndex = record->image_index;
  node.StateIndex = record->state_index;
  node.SelectedIndex = record->selected_index;
  node.data = std::move(record->data);
  if (OnNodeLoaded) OnNodeLoaded(*this, node);
  return LoadedNode{&node, record->child_count};
}

std::string ContentsTooLargeMessage() {
  return "The contents hold more than " + std::to_string(kMaxContentsNodes) + " entries or " +
         std::to_string(kMaxContentsStreamBytes >> 20) + " MiB; only the entries before that are shown.";
}

void ContentsTree::LoadFromStream(ContentsStream* stream) {
  if (stream == nullptr) return;
  Clear();
  truncated_ = too_large_ = false;
  std::optional<int32_t> root_count = stream->ReadInt32();
  if (!root_count) {
    truncated_ = stream->remaining() > 0;
    return;
  }

  // The records still to read at each open level, innermost last: the
  // records of a node's children come right after its own. Every entry
  // stands for a record already read, so the stack grows with the bytes
  // of the stream, never with a count stored in it; and every record read
  // takes at least 28 bytes, so a huge count ends with the stream.
  struct OpenLevel {
    ContentsNode* enclosing;  // null at the top level
    int32_t records_left;
  };
  std::vector<OpenLevel> open;
  if (*root_count > 0) open.push_back({nullptr, *root_count});
  size_t loaded_nodes = 0;
  while (!open.empty()) {
    OpenLevel& level = open.back();
    if (level.records_left <= 0) {
      open.pop_back();
      continue;
    }
    if (loaded_nodes == kMaxContentsNodes) {
      too_large_ = true;
      return;
    }
    ++loaded_nodes;
    --level.records_left;
    std::optional<LoadedNode> loaded = ReadNode(*stream, level.enclosing);
    if (!loaded) {
      truncated_ = true;
      return;
    }
    if (loaded->child_count > 0) open.push_back({loaded->node, loaded->child_count});
  }
}

void ContentsTree::LoadFromBytes(std::string_view bytes) {
  ContentsStream stream(bytes);
  LoadFromStream(&stream);
}

void ForEachNodeInContentsOrder(const ContentsTree& tree,
                                const std::function<void(size_t depth, const ContentsNode& node)>& visit) {
  // One entry per level being walked: the sibling list and the next index.
  struct Position {
    const std::vector<std::unique_ptr<ContentsNode>>* siblings;
    size_t next;
  };
  std::vector<Position> path;
  path.push_back({&tree.top_level(), 0});
  while (!path.empty()) {
    Position& position = path.back();
    if (position.next == position.siblings->size()) {
      path.pop_back();
      continue;
    }
    const ContentsNode& node = *(*position.siblings)[position.next++];
    visit(path.size() - 1, node);
    if (!node.children().empty()) path.push_back({&node.children(), 0});
  }
}

std::optional<std::string> ReadContentsEntry(const archive::BookImage& image) {
  // As FindEntry reads it, with a limit of its own: a contents stream costs
  // its nodes more than its size, where a page costs no more than its own.
  // zlib alone, which grows its output as it goes, where the faster whole-
  // entry inflater would hold a scratch buffer of the limit's size beside
  // it.
  archive::PayloadLocation location = image.LocateEntry(archive::kContentsEntry);
  if (!location.found) return std::string();
  try {
    return archive::InflateBufferWithZlib(image.bytes().substr(location.begin, location.end - location.begin),
                                          kMaxContentsStreamBytes);
  } catch (const archive::EZDecompressionError& error) {
    // zlib's answer for an entry past the limit.
    if (error.what() != archive::ZlibMessage(Z_MEM_ERROR)) throw;
    return std::nullopt;
  }
}

void LoadContentsEntry(const archive::BookImage& image, ContentsTree& tree) {
  std::optional<std::string> bytes = ReadContentsEntry(image);
  if (!bytes) {
    tree.Clear();
    tree.truncated_ = false;
    tree.too_large_ = true;
    return;
  }
  tree.LoadFromBytes(*bytes);
}

}  // namespace onebook::contents
