#include "navigation/page_sequence.h"

#include <algorithm>
#include <memory>

#include "archive/entry_format.h"
#include "contents/toc_node_data.h"
#include "protocol/address_lookup.h"
#include "text/ascii.h"

namespace onebook::navigation {
namespace {

using Siblings = std::vector<std::unique_ptr<ContentsNode>>;

// The node's place among its siblings; siblings.size() when it is not
// there, which only a caller passing a foreign node can cause.
size_t PlaceAmongSiblings(const Siblings& siblings, const ContentsNode& node) {
  const size_t place = node.index();
  return place < siblings.size() && siblings[place].get() == &node ? place : siblings.size();
}

const ContentsNode* DeepestLastDescendant(const ContentsNode& node) {
  const ContentsNode* deepest = &node;
  while (!deepest->children().empty()) deepest = deepest->children().back().get();
  return deepest;
}

// The ten characters before the closing separator of the base location in
// backslash form. A base location of ten characters or fewer gives its
// first ten, which is what taking a slice from before the start yields.
std::string FolderKey(std::string_view base_location) {
  std::string backslashed(base_location);
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  constexpr size_t kKeyLength = 10;
  size_t start = backslashed.size() > kKeyLength + 1 ? backslashed.size() - kKeyLength - 1 : 0;
  return backslashed.substr(start, kKeyLength);
}

}  // namespace

const ContentsNode* FirstNode(const ContentsTree& tree) {
  return tree.empty() ? nullptr : tree.top_level().front().get();
}

const ContentsNode* LastNode(const ContentsTree& tree) {
  return tree.empty() ? nullptr : DeepestLastDescendant(*tree.top_level().back());
}

const ContentsNode* FollowingNode(const ContentsTree& tree, const ContentsNode& node) {
  if (!node.children().empty()) return node.children().front().get();
  // No children: the next sibling of the node or of its nearest ancestor
  // that has one.
  for (const ContentsNode* at = &node; at != nullptr; at = at->parent()) {
    const Siblings& siblings = tree.SiblingsOf(*at);
    size_t place = PlaceAmongSiblings(siblings, *at);
    if (place + 1 < siblings.size()) return siblings[place + 1].get();
  }
  return nullptr;
}

const ContentsNode* PrecedingNode(const ContentsTree& tree, const ContentsNode& node) {
  const Siblings& siblings = tree.SiblingsOf(node);
  size_t place = PlaceAmongSiblings(siblings, node);
  if (place == 0 || place >= siblings.size()) return node.parent();
  return DeepestLastDescendant(*siblings[place - 1]);
}

std::vector<const ContentsNode*> SelectionsForStep(const ContentsTree& tree, const ContentsNode* selected,
                                                   PageStep step) {
  std::vector<const ContentsNode*> selections;
  if (tree.empty()) return selections;
  if (selected == nullptr) {
    selected = FirstNode(tree);
    selections.push_back(selected);
  }
  const ContentsNode* target =
      step == PageStep::kNext ? FollowingNode(tree, *selected) : PrecedingNode(tree, *selected);
  if (target == nullptr) {
    // Stepping past the end clears the selection before the wrap selects
    // the other end; with a single node that reopens its page.
    selections.push_back(nullptr);
    target = step == PageStep::kNext ? FirstNode(tree) : LastNode(tree);
  }
  selections.push_back(target);
  return selections;
}

std::string PageNameToFind(std::string_view current_page, std::string_view base_location, bool folder_mode) {
  if (!folder_mode) return std::string(current_page);
  std::string key = FolderKey(base_location);
  size_t found = key.empty() ? std::string_view::npos : current_page.find(key);
  // Ten characters past the key's position: through the key and the
  // separator after it. Without the key, the first ten characters.
  constexpr size_t kCutAfterKey = 10;
  size_t cut = found == std::string_view::npos ? kCutAfterKey : found + 1 + kCutAfterKey;
  return std::string(current_page.substr(std::min(cut, current_page.size())));
}

bool NodeNamesPage(const ContentsNode& node, std::string_view name) {
  std::optional<std::string_view> page = contents::PageNameForAddress(node);
  return page && text::UpperCaseAscii(*page) == name;
}

std::vector<const ContentsNode*> NodesNamingPage(const ContentsTree& tree, std::string_view name) {
  std::vector<const ContentsNode*> nodes;
  contents::ForEachNodeInContentsOrder(tree, [&](size_t, const ContentsNode& node) {
    if (NodeNamesPage(node, name)) nodes.push_back(&node);
  });
  if (!nodes.empty()) return nodes;
  // The entry a name finds when nothing has it as written: the last name
  // the rule tries.
  auto entry_of = [](std::string_view page) { return text::UpperCaseAscii(protocol::EntryNamesToTry(page).back()); };
  const std::string entry = entry_of(name);
  if (entry.empty()) return nodes;
  contents::ForEachNodeInContentsOrder(tree, [&](size_t, const ContentsNode& node) {
    std::optional<std::string_view> page = contents::PageNameForAddress(node);
    if (page && entry_of(*page) == entry) nodes.push_back(&node);
  });
  return nodes;
}

std::vector<const ContentsNode*> SelectionsForSync(const ContentsTree& tree, const ContentsNode* selected,
                                                   std::string_view name) {
  if (selected == nullptr) return {};
  // The selected node naming the page as written: nothing to do, and no
  // walk of the tree at every turn of a page.
  if (NodeNamesPage(*selected, name)) return {};
  std::vector<const ContentsNode*> nodes = NodesNamingPage(tree, name);
  if (std::find(nodes.begin(), nodes.end(), selected) != nodes.end()) return {};
  return nodes;
}

}  // namespace onebook::navigation
