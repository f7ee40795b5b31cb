// The page sequence's decisions over the contents model: order, wrap-around,
// the nothing-selected start, and how the page shown is found in the tree.
#include "navigation/page_sequence.h"

#include <gtest/gtest.h>

#include "contents/contents_text.h"
#include "contents/toc_node_data.h"

namespace onebook::navigation {
namespace {

// A / A1 / A1a / A2 / B / C / C1 / C1x (C1x is the deepest last node).
const char* const kBook =
    "A = a.htm\n"
    "  A1 = a1.htm\n"
    "    A1a = a1a.htm\n"
    "  A2 = a2.htm\n"
    "B\n"
    "C = c.htm\n"
    "  C1 = c1.htm\n"
    "    C1x = c1x.htm\n";

ContentsTree Tree(const char* text) { return contents::ParseContentsText(text, {}); }

const ContentsNode* Find(const ContentsTree& tree, const std::string& caption) {
  const ContentsNode* found = nullptr;
  contents::ForEachNodeInContentsOrder(tree, [&](size_t, const ContentsNode& node) {
    if (node.caption == caption) found = &node;
  });
  return found;
}

std::vector<std::string> Captions(const std::vector<const ContentsNode*>& nodes) {
  std::vector<std::string> captions;
  for (const ContentsNode* node : nodes) captions.push_back(node ? node->caption : "(none)");
  return captions;
}

TEST(PageSequence, NextAndBackFollowContentsOrderWhateverTheNesting) {
  ContentsTree tree = Tree(kBook);
  const std::vector<std::string> order = {"A", "A1", "A1a", "A2", "B", "C", "C1", "C1x"};
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    EXPECT_EQ(FollowingNode(tree, *Find(tree, order[i]))->caption, order[i + 1]) << order[i];
    EXPECT_EQ(PrecedingNode(tree, *Find(tree, order[i + 1]))->caption, order[i]) << order[i + 1];
  }
  EXPECT_EQ(FollowingNode(tree, *Find(tree, "C1x")), nullptr);
  EXPECT_EQ(PrecedingNode(tree, *Find(tree, "A")), nullptr);
  EXPECT_EQ(FirstNode(tree)->caption, "A");
  EXPECT_EQ(LastNode(tree)->caption, "C1x");
  ContentsTree empty;
  EXPECT_EQ(FirstNode(empty), nullptr);
  EXPECT_EQ(LastNode(empty), nullptr);
}

TEST(PageSequence, StepsWrapAroundAndStartFromTheFirstNode) {
  ContentsTree tree = Tree(kBook);
  struct Case {
    const char* selected;  // nullptr: nothing selected
    PageStep step;
    std::vector<std::string> selections;
  };
  const Case cases[] = {
      {"A2", PageStep::kNext, {"B"}},
      {"B", PageStep::kBack, {"A2"}},
      {"C1x", PageStep::kNext, {"(none)", "A"}},  // past the end: cleared, then the first
      {"A", PageStep::kBack, {"(none)", "C1x"}},  // before the start: the deepest last node
      {nullptr, PageStep::kNext, {"A", "A1"}},    // first opened, then the second
      {nullptr, PageStep::kBack, {"A", "(none)", "C1x"}},
  };
  for (const Case& c : cases) {
    const ContentsNode* selected = c.selected ? Find(tree, c.selected) : nullptr;
    EXPECT_EQ(Captions(SelectionsForStep(tree, selected, c.step)), c.selections)
        << (c.selected ? c.selected : "nothing") << (c.step == PageStep::kNext ? " next" : " back");
  }
  // A single node: every step leaves it and comes back, reopening its page.
  ContentsTree single = Tree("Only = only.htm\n");
  EXPECT_EQ(Captions(SelectionsForStep(single, FirstNode(single), PageStep::kNext)),
            (std::vector<std::string>{"(none)", "Only"}));
  EXPECT_EQ(Captions(SelectionsForStep(single, nullptr, PageStep::kBack)),
            (std::vector<std::string>{"Only", "(none)", "Only"}));
  ContentsTree empty;
  EXPECT_TRUE(SelectionsForStep(empty, nullptr, PageStep::kNext).empty());
}

TEST(PageSequence, PageNameToFindStripsTheBookFolderInFolderModeOnly) {
  struct Case {
    const char* current_page;
    const char* base_location;
    bool folder_mode;
    const char* expected;
  };
  const Case cases[] = {
      {"INDEX.HTM", "http://ebook/", false, "INDEX.HTM"},
      {" Mixed.htm ", "http://ebook/", false, " Mixed.htm "},  // memory mode: as it is
      // The key is "P12345-678", the folder name's last ten characters.
      {"/USERS/R/TMP/TMP12345-678/SUB\\PAGE.HTM", "C:/Users/R/Tmp/TMP12345-678/", true, "SUB\\PAGE.HTM"},
      {"C:\\TEMP\\TMP12345-678\\INDEX.HTM", "C:/Temp/TMP12345-678/", true, "INDEX.HTM"},
      // Key absent: the first ten characters go.
      {"0123456789REST.HTM", "C:/Temp/TMP12345-678/", true, "REST.HTM"},
      // A folder name shorter than ten reaches back into the parent path,
      // with its separator in backslash form.
      {"C:\\Temp\\TMP1-2\\A.HTM", "C:/Temp/TMP1-2/", true, "A.HTM"},
      {"SHORT", "C:/Temp/TMP12345-678/", true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PageNameToFind(c.current_page, c.base_location, c.folder_mode), c.expected) << c.current_page;
}

TEST(PageSequence, SyncSelectsEveryNodeNamingThePageAndKeepsTheLast) {
  ContentsTree tree = Tree(
      "Intro = index.htm\n"
      "Two = two.htm\n"
      "  Again =  Index.HTM \n"
      "Blank\n");
  const ContentsNode* two = Find(tree, "Two");
  // Case and surrounding blanks of the stored name do not matter.
  EXPECT_TRUE(NodeNamesPage(*Find(tree, "Again"), "INDEX.HTM"));
  EXPECT_FALSE(NodeNamesPage(*Find(tree, "Again"), "index.htm"));  // the name itself is not folded
  EXPECT_FALSE(NodeNamesPage(*Find(tree, "Blank"), ""));           // no page name names nothing
  EXPECT_EQ(Captions(SelectionsForSync(tree, two, "INDEX.HTM")), (std::vector<std::string>{"Intro", "Again"}));
  // Already showing it, nothing selected, or no node names it: no change.
  EXPECT_TRUE(SelectionsForSync(tree, Find(tree, "Again"), "INDEX.HTM").empty());
  EXPECT_TRUE(SelectionsForSync(tree, nullptr, "INDEX.HTM").empty());
  EXPECT_TRUE(SelectionsForSync(tree, two, "OTHER.HTM").empty());
  // A page name the block cannot hold, or a node without a block.
  ContentsTree damaged;
  damaged.AppendTopLevel("short block").data = std::string(100, 'x');
  damaged.AppendTopLevel("no block");
  EXPECT_TRUE(SelectionsForSync(damaged, FirstNode(damaged), "X").empty());
}

TEST(PageSequence, APageNoNodeNamesAsWrittenFindsTheNodeOfItsEntry) {
  ContentsTree tree = Tree(
      "Search = search.html\n"
      "Coffee = caf\xC3\xA9.htm\n"
      "Escaped = tea%20%26%20cake.htm\n"
      "Query = page.htm?v1\n"
      "Page = page.htm\n"
      "Part = page.htm#part\n"
      "Other = other.htm\n");
  struct Case {
    std::string current_page;
    std::vector<std::string> captions;
  } cases[] = {
      {"SEARCH.HTML?Q=WORD", {"Search"}},
      {"CAF%C3%A9.HTM", {"Coffee"}},
      {"TEA & CAKE.HTM", {"Escaped"}},
      // A node naming the page as written wins; without one, every node
      // naming its entry counts.
      {"PAGE.HTM?V1", {"Query"}},
      {"PAGE.HTM", {"Page"}},
      {"PAGE.HTM?V2", {"Query", "Page", "Part"}},
      // A fragment is a place in the page: a link to another place of it
      // still finds the page's nodes.
      {"PAGE.HTM#PART", {"Part"}},
      {"PAGE.HTM#ELSEWHERE", {"Query", "Page", "Part"}},
      {"MISSING.HTM?Q=1", {}},
      {"?Q=1", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Captions(NodesNamingPage(tree, c.current_page)), c.captions) << c.current_page;
    // Sync selects them from elsewhere, and leaves a node of them selected.
    EXPECT_EQ(Captions(SelectionsForSync(tree, Find(tree, "Other"), c.current_page)), c.captions);
    if (!c.captions.empty()) {
      EXPECT_TRUE(SelectionsForSync(tree, Find(tree, c.captions.front()), c.current_page).empty());
    }
  }
}

}  // namespace
}  // namespace onebook::navigation
