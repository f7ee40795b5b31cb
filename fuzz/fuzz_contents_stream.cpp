// The contents stream loader on arbitrary bytes, directly and as the
// contents entry of a book: it must stay within the bytes, build a tree
// whose links agree, walk and free any depth, and give the same tree both
// ways.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "contents/contents_tree.h"
#include "contents/toc_node_data.h"
#include "fuzz/fuzz_support.h"

namespace onebook::fuzzing {
namespace {

using contents::ContentsNode;
using contents::ContentsTree;

// The tree in contents order, one line per node, with everything a reader
// of the tree sees.
std::string Describe(const ContentsTree& tree) {
  std::string text;
  contents::ForEachNodeInContentsOrder(tree, [&](size_t depth, const ContentsNode& node) {
    text += std::to_string(depth) + "|" + node.caption + "|" + std::to_string(node.Level) + "|" +
            std::to_string(node.ImageIndex) + "|" + std::to_string(node.StateIndex) + "|" +
            std::to_string(node.SelectedIndex) + "|" + (node.data ? *node.data : "-") + "\n";
  });
  return text;
}

// Children point back at their parent; top-level nodes at nothing; every
// node is visited once, at the depth of its parent chain.
void CheckLinks(const ContentsTree& tree, size_t loaded) {
  for (const auto& node : tree.top_level()) FUZZ_CHECK(node->parent() == nullptr);
  size_t visited = 0;
  contents::ForEachNodeInContentsOrder(tree, [&](size_t depth, const ContentsNode& node) {
    ++visited;
    size_t chain = 0;
    for (const ContentsNode* up = node.parent(); up != nullptr; up = up->parent()) ++chain;
    FUZZ_CHECK(chain == depth);
    for (const auto& child : node.children()) FUZZ_CHECK(child->parent() == &node);
    // Nodes nested by the loader always had a positive level.
    if (node.parent() != nullptr) FUZZ_CHECK(node.Level > 0);
    std::optional<std::string_view> page = contents::PageName(node);
    if (page) {
      FUZZ_CHECK(!page->empty() && page->size() <= contents::kMaxPageNameLength);
      std::optional<std::string_view> address = contents::PageNameForAddress(node);
      FUZZ_CHECK(address && address->size() <= page->size());
    }
  });
  FUZZ_CHECK(visited == loaded);
}

}  // namespace
}  // namespace onebook::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace onebook;
  using namespace onebook::fuzzing;
  std::string_view input = AsText(data, size);

  ContentsTree tree;
  size_t loaded = 0;
  tree.OnNodeLoaded = [&loaded](ContentsTree&, ContentsNode&) { ++loaded; };
  // A tree that was there before is replaced, not added to.
  tree.AppendTopLevel("stale");
  contents::ContentsStream stream(input);
  tree.LoadFromStream(&stream);
  FUZZ_CHECK(stream.position() <= input.size());
  // Every record takes at least 28 bytes after the root count.
  FUZZ_CHECK(loaded <= input.size() / 28);
  CheckLinks(tree, loaded);

  // The counted-string reader over the same bytes never runs past them.
  contents::ContentsStream strings(input);
  while (std::optional<std::string> text = contents::ReadCountedString(&strings)) {
    FUZZ_CHECK(text->size() <= input.size());
    if (strings.remaining() == 0) break;
  }

  // Through a book: the same tree, whatever the stream holds. A payload that
  // happens to hold a marker would be cut short; the book writer compresses
  // such an entry again, this harness just skips the comparison.
  std::string payload = archive::DeflateBuffer(input, Z_BEST_COMPRESSION, Z_DEFAULT_STRATEGY);
  if (payload.find(archive::StartMarker()) != std::string::npos ||
      payload.find(archive::EndMarker()) != std::string::npos)
    return 0;
  auto book = archive::BookImage::FromBytes(StandInViewer() + RawEntry(archive::kContentsEntry, payload));
  ContentsTree from_book;
  contents::LoadContentsEntry(book, from_book);
  FUZZ_CHECK(from_book.truncated() == tree.truncated());
  FUZZ_CHECK(Describe(from_book) == Describe(tree));
  return 0;
}
