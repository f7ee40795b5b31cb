/*
 * Follows a table of contents from indented text to a tree, on to stream bytes and back into a
 * tree. Outline flattens a tree to one string, so that nesting, captions and pages are compared at
 * once, and ErrorOf does the same for failures. PagesOf plays the book's list of entries when the
 * parser asks whether a page exists. The last test starts from a tree built by hand instead, to
 * show what the writer changes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "archive/entry_format.h"
#include "contents/contents_text.h"
#include "contents/contents_tree.h"
#include "contents/contents_writer.h"
#include "contents/toc_node_data.h"
#include "text/ascii.h"

namespace onebook::contents {
namespace {

// "depth caption = page" of every node in contents order, joined by "|".
std::string Outline(const ContentsTree& tree) {
  std::string outline;
  ForEachNodeInContentsOrder(tree, [&outline](size_t depth, const ContentsNode& node) {
    if (!outline.empty()) outline += "|";
    outline += std::to_string(depth) + " " + node.caption;
    // A node whose block holds no page name shows its caption alone. An empty caption leaves two
    // blanks, as in "0  = B.HTM".
    if (auto page = PageName(node)) outline += " = " + std::string(*page);
  });
  return outline;
}

// Pages are looked up as the builder does: upper-cased, against entry names.
PageExists PagesOf(std::set<std::string> entries) {
  // The returned function owns the set. Entries must be given in upper case, because the page is
  // upper-cased before the lookup and "a.htm" in the set would never match.
  return [entries = std::move(entries)](std::string_view page) {
    return entries.count(text::UpperCaseAscii(page)) > 0;
  };
}

// With the default, empty page_exists, pages are not looked up. Other exception types pass through
// and fail the test.
std::string ErrorOf(std::string_view text, const PageExists& page_exists = {}) {
  try {
    ParseContentsText(text, page_exists);
  } catch (const ContentsTextError& error) {
    return error.what();
  }
  return "no error";
}

TEST(ContentsText, RoundTripThroughTheStream) {
  const std::string text =
      "# The sample book's contents\n"
      "Welcome = INDEX.HTM\n"
      "Making a book\n"
      "    The source folder = source.htm\n"
      "    Settings = settings.htm\n"
      "        The option string = options.htm#table\n"
      "\n"
      "Reading a book = reading.htm\n";
  std::vector<std::string> asked;
  auto exists = PagesOf({"INDEX.HTM", "SOURCE.HTM", "SETTINGS.HTM", "OPTIONS.HTM", "READING.HTM"});
  // Records each name as the parser passes it, before the lookup upper-cases it. Six nodes give
  // five questions, since "Making a book" names no page.
  ContentsTree parsed = ParseContentsText(text, [&](std::string_view page) {
    asked.emplace_back(page);
    return exists(page);
  });
  const std::string expected =
      "0 Welcome = INDEX.HTM|0 Making a book|1 The source folder = source.htm|1 Settings = settings.htm|"
      "2 The option string = options.htm#table|0 Reading a book = reading.htm";
  EXPECT_EQ(Outline(parsed), expected);
  // The fragment is not part of the page looked up.
  EXPECT_EQ(asked, (std::vector<std::string>{"INDEX.HTM", "source.htm", "settings.htm", "options.htm", "reading.htm"}));

  ContentsTree loaded;
  loaded.LoadFromBytes(WriteContentsStream(parsed));
  EXPECT_FALSE(loaded.truncated());
  EXPECT_EQ(Outline(loaded), expected);
  // The pictures follow depth alone: "Settings" has a child and still gets 2. A failed ASSERT
  // leaves only this lambda, so the walk goes on to the next node.
  ForEachNodeInContentsOrder(loaded, [](size_t depth, const ContentsNode& node) {
    EXPECT_EQ(node.Level, static_cast<int32_t>(depth)) << node.caption;
    EXPECT_EQ(node.ImageIndex, depth == 0 ? 0 : 2) << node.caption;
    EXPECT_EQ(node.StateIndex, -1) << node.caption;
    EXPECT_EQ(node.SelectedIndex, depth == 0 ? 0 : 2) << node.caption;
    ASSERT_TRUE(node.data.has_value()) << node.caption;
    EXPECT_EQ(node.data->size(), kTocNodeDataSize) << node.caption;  // also for "Making a book"
  });
}

TEST(ContentsText, IndentationCommentsAndLineEnds) {
  struct Case {
    const char* name;
    std::string text;
    std::string outline;
  };
  // In the first row four blanks and a tab reach column 8, the same as one tab or eight blanks, so
  // b, c and d are siblings. In the second the open columns are 0, 2, 5 and 8; "e" at column 2
  // closes the two deeper ones and lands at depth 1.
  const std::vector<Case> cases = {
      {"tab is a stop every 8 columns", "a\n\tb\n        c\n    \td\n", "0 a|1 b|1 c|1 d"},
      {"back out to any open level", "a\n  b\n     c\n        d\n  e\nf\n", "0 a|1 b|2 c|3 d|1 e|0 f"},
      {"first line sets the top level", "   a\n      b\n   c\n", "0 a|1 b|0 c"},
      {"CR LF, blank and comment lines", "a\r\n\r\n   \t \r\n  # not a node = X.HTM\r\n  b\r\n#c\r\n", "0 a|1 b"},
      {"byte-order mark and no final newline", "\xEF\xBB\xBF" "a = A.HTM\n b", "0 a = A.HTM|1 b"},
      {"split at the last =", "x = y = A.HTM\n= B.HTM\n", "0 x = y = A.HTM|0  = B.HTM"},
      {"bytes kept as written", "Caf\xC3\xA9 =  my page.htm \n", "0 Caf\xC3\xA9 = my page.htm"},
      {"nothing", "# only a comment\n\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Outline(ParseContentsText(c.text, {})), c.outline) << c.name;
}

TEST(ContentsText, ErrorsNameTheLine) {
  auto exists = PagesOf({"A.HTM"});
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  // Columns 0, 4 and 8 are open in the first row, so a line at column 2 fits none. Blank and
  // comment lines count towards the line number. The 256-byte name is not in the book either, yet
  // its length is what gets reported.
  const std::vector<Case> cases = {
      {"between two levels", "a\n    b\n        c\n  d\n",
       "contents.txt line 4: indentation matches no outer level"},
      {"left of the first line", "# comment\n  a\n b\n", "contents.txt line 3: indentation matches no outer level"},
      {"missing page", "a = A.HTM\n\nb = B.HTM#x\n", "contents.txt line 3: page \"B.HTM\" is not in the book"},
      {"page name too long", "a = " + std::string(256, 'P') + "\n",
       "contents.txt line 1: page name is longer than 255 bytes"},
      {"= without a page", "a = A.HTM\nb =  \n", "contents.txt line 2: no page name after \"=\""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text, exists), c.message) << c.name;

  try {
    ParseContentsText("a\n\n\n\n\n\n  b\n c\n", {});
    FAIL() << "no error";
  } catch (const ContentsTextError& error) {
    EXPECT_EQ(error.line(), 8u);
  }
  // 255 bytes still fit the length byte.
  EXPECT_EQ(ErrorOf("a = " + std::string(255, 'P') + "\n"), "no error");
}

// Level and pictures are written from a node's place in the tree, not from its fields: 9 becomes 0
// and -1 becomes 1. Copying the -1 would make the child a top-level node on loading. The 100-byte
// block holds no page name and comes back at full size, while the blanks around "  A.HTM " are
// kept.
TEST(ContentsWriter, NormalisesALoadedTree) {
  // A tree as a damaged book might give it: a short data block, a node
  // lifted to the top level, odd picture indexes.
  ContentsTree tree;
  ContentsNode& top = tree.AppendTopLevel("top");
  top.Level = 9;
  top.ImageIndex = 42;
  top.data = MakeTocNodeData("  A.HTM ");
  ContentsNode& child = top.AppendChild("child");
  child.Level = -1;
  child.data = std::string(100, 'x');
  tree.AppendTopLevel("bare");

  ContentsTree loaded;
  loaded.LoadFromBytes(WriteContentsStream(tree));
  EXPECT_EQ(Outline(loaded), "0 top =   A.HTM |1 child|0 bare");
  EXPECT_EQ(loaded.top_level()[0]->Level, 0);
  EXPECT_EQ(loaded.top_level()[0]->ImageIndex, 0);
  EXPECT_EQ(loaded.top_level()[0]->children()[0]->Level, 1);
  EXPECT_EQ(loaded.top_level()[0]->children()[0]->data->size(), kTocNodeDataSize);
  EXPECT_EQ(loaded.top_level()[1]->data->size(), kTocNodeDataSize);

  ContentsTree empty;
  // An empty tree is written as its root count alone, four zero bytes.
  EXPECT_EQ(WriteContentsStream(empty), std::string(4, '\0'));
}

}  // namespace
}  // namespace onebook::contents
