// The page sequence without a display: which contents node comes next or
// before in contents order, and which nodes name the page shown. The window
// code only carries out the selections decided here, so the order, the
// wrap-around and the matching rules are testable without a tree view.
//
// Contents order is depth-first pre-order over every node, expanded or not:
// a node, its descendants, then its next sibling.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "contents/contents_tree.h"

namespace onebook::navigation {

using contents::ContentsNode;
using contents::ContentsTree;

// The first node in contents order (the first top-level node), or null for
// an empty tree.
const ContentsNode* FirstNode(const ContentsTree& tree);
// The last node in contents order: the last top-level node's deepest last
// descendant. Null for an empty tree.
const ContentsNode* LastNode(const ContentsTree& tree);
// The node after / before `node` in contents order; null past either end.
// `node` must belong to `tree`.
const ContentsNode* FollowingNode(const ContentsTree& tree, const ContentsNode& node);
const ContentsNode* PrecedingNode(const ContentsTree& tree, const ContentsNode& node);

enum class PageStep { kNext, kBack };

// The selections one Next or Back makes, in the order they are made; a
// null entry clears the selection. Each change of selection opens a page,
// so the intermediate ones matter:
//   nothing selected  the first node is selected first, then the step is
//                     taken from it (Next lands on the second node, Back
//                     on the last);
//   past either end   the selection is cleared, then the first (Next) or
//                     last (Back) node is selected: the sequence wraps.
// An empty tree gives no selections.
std::vector<const ContentsNode*> SelectionsForStep(const ContentsTree& tree, const ContentsNode* selected,
                                                   PageStep step);

// The name the selection is aligned with. In memory mode the current page
// is the entry name already. In folder mode it still carries the book
// folder's path: the key is the ten characters of the base location (in
// backslash form) before its closing separator, and everything up to the
// key's first occurrence, the key and the one separator after it are
// removed; without an occurrence the first ten characters go.
std::string PageNameToFind(std::string_view current_page, std::string_view base_location, bool folder_mode);

// True when the node's page name, upper-cased (ASCII) and without leading
// and trailing blanks and control characters, equals `name` exactly. A
// node without a page name names nothing.
bool NodeNamesPage(const ContentsNode& node, std::string_view name);

// The nodes naming the page `name` (a current page: upper-cased, as
// PageNameToFind gives it), in contents order: those for which NodeNamesPage
// holds; when there are none, those whose page name means the same entry
// once both are read by the address lookup rule (protocol/address_lookup.h),
// query cut off and escapes decoded, letter case aside. So the page shown
// as SEARCH.HTML?Q=WORD finds the node of search.html, and CAF%C3%A9.HTM
// the node of café.htm.
std::vector<const ContentsNode*> NodesNamingPage(const ContentsTree& tree, std::string_view name);

// The selections aligning the tree with the page `name`: none when nothing
// is selected or the selected node is one of those naming it already;
// otherwise every node naming it (NodesNamingPage), each selected in turn
// so that the last one stays selected. None when no node names it.
std::vector<const ContentsNode*> SelectionsForSync(const ContentsTree& tree, const ContentsNode* selected,
                                                   std::string_view name);

}  // namespace onebook::navigation
