#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/book_image.h"
#include "archive/zlib_codec.h"
#include "contents/contents_tree.h"
#include "contents/contents_writer.h"
#include "contents/toc_node_data.h"
#include "tests/support/test_support.h"

namespace onebook::contents {
namespace {

// Builds node streams field by field, so a test can write any record a
// damaged or hostile book might hold.
class StreamBuilder {
 public:
  StreamBuilder& Int(int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i, bits >>= 8) bytes_.push_back(static_cast<char>(bits & 0xFF));
    return *this;
  }
  StreamBuilder& Bytes(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
  }
  StreamBuilder& Counted(std::string_view text) { return Int(static_cast<int32_t>(text.size())).Bytes(text); }
  // A whole record with recognisable picture indexes; `data` empty writes
  // DataSize 0.
  StreamBuilder& Record(std::string_view caption, int32_t level, int32_t child_count, std::string_view data = {}) {
    Counted(caption).Int(level).Int(7).Int(-1).Int(8).Int(static_cast<int32_t>(data.size())).Bytes(data);
    return Int(child_count);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// "depth caption" of every node in contents order, joined by "|".
std::string Outline(const ContentsTree& tree) {
  std::string outline;
  ForEachNodeInContentsOrder(tree, [&outline](size_t depth, const ContentsNode& node) {
    if (!outline.empty()) outline += "|";
    outline += std::to_string(depth) + " " + node.caption;
  });
  return outline;
}

// The captions in the order OnNodeLoaded reports them, which is the order
// of the records in the stream.
std::vector<std::string> LoadRecordingOrder(ContentsTree& tree, std::string_view bytes) {
  std::vector<std::string> loaded;
  tree.OnNodeLoaded = [&loaded](ContentsTree&, ContentsNode& node) { loaded.push_back(node.caption); };
  tree.LoadFromBytes(bytes);
  tree.OnNodeLoaded = nullptr;
  return loaded;
}

size_t NodeCount(const ContentsTree& tree) {
  size_t count = 0;
  ForEachNodeInContentsOrder(tree, [&count](size_t, const ContentsNode&) { ++count; });
  return count;
}

TEST(ContentsLoading, RecordsNestDepthFirst) {
  std::string page = MakeTocNodeData("1.HTM");
  StreamBuilder stream;
  stream.Int(2)
      .Record("first", 0, 3, page)
      .Record("first child", 1, 1)
      .Record("grandchild", 2, 0)
      .Record("second child", 1, 0)
      .Record("third child", 1, 0)
      .Record("second", 0, 0);
  ContentsTree tree;
  std::vector<std::string> loaded;
  tree.OnNodeLoaded = [&](ContentsTree& sender, ContentsNode& node) {
    // Raised with the node in place and complete, before its children.
    EXPECT_EQ(&sender, &tree);
    EXPECT_TRUE(node.children().empty());
    EXPECT_EQ(node.ImageIndex, 7);
    loaded.push_back(node.caption);
  };
  tree.LoadFromBytes(stream.bytes());

  EXPECT_FALSE(tree.truncated());
  EXPECT_EQ(Outline(tree), "0 first|1 first child|2 grandchild|1 second child|1 third child|0 second");
  EXPECT_EQ(loaded.size(), 6u);
  const ContentsNode& first = *tree.top_level()[0];
  EXPECT_EQ(first.parent(), nullptr);
  EXPECT_EQ(first.children()[0]->parent(), &first);
  EXPECT_EQ(first.ImageIndex, 7);
  EXPECT_EQ(first.StateIndex, -1);
  EXPECT_EQ(first.SelectedIndex, 8);
  EXPECT_EQ(first.data, page);
  EXPECT_FALSE(first.children()[0]->data.has_value());
}

TEST(ContentsLoading, LevelDecidesTopLevelEvenAmongChildren) {
  StreamBuilder stream;
  stream.Int(1)
      .Record("A", 5, 4)     // top-level record with Level > 0: still top level
      .Record("B", 0, 1)     // among A's children, Level 0: last top-level node
      .Record("B1", 1, 0)    // B's own children stay B's
      .Record("C", 1, 0)     // the next record is A's child again
      .Record("D", -5, 0)    // negative Level: top level too
      .Record("E", 1, 0);
  ContentsTree tree;
  tree.LoadFromBytes(stream.bytes());
  EXPECT_EQ(Outline(tree), "0 A|1 C|1 E|0 B|1 B1|0 D");
  EXPECT_EQ(tree.top_level()[1]->parent(), nullptr);
  EXPECT_EQ(tree.top_level()[0]->Level, 5);
  EXPECT_EQ(tree.top_level()[2]->Level, -5);
}

TEST(ContentsLoading, ZeroAndNegativeSizesReadNothing) {
  StreamBuilder stream;
  stream.Int(4);
  stream.Int(-1).Int(1).Int(0).Int(0).Int(0).Int(0).Int(0);      // TextLength -1
  stream.Int(0).Int(1).Int(0).Int(0).Int(0).Int(-7).Int(-3);     // DataSize -7, ChildCount -3
  stream.Int(0).Int(1).Int(3).Int(4).Int(5).Int(0).Int(0);       // DataSize 0
  stream.Record("after", 1, 0, "xy");                            // still read at the right place
  ContentsTree tree;
  tree.LoadFromBytes(stream.bytes());
  EXPECT_FALSE(tree.truncated());
  ASSERT_EQ(Outline(tree), "0 |0 |0 |0 after");
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(tree.top_level()[i]->data.has_value()) << i;
  EXPECT_EQ(tree.top_level()[2]->ImageIndex, 3);
  EXPECT_EQ(tree.top_level()[2]->StateIndex, 4);
  EXPECT_EQ(tree.top_level()[2]->SelectedIndex, 5);
  EXPECT_EQ(tree.top_level()[3]->data, "xy");
  EXPECT_EQ(PageName(*tree.top_level()[3]), std::nullopt);  // too short to hold one
}

TEST(ContentsLoading, EmptyAbsentAndReplacedTrees) {
  ContentsTree tree;
  std::string one_node = StreamBuilder().Int(1).Record("old", 0, 0).bytes();
  tree.LoadFromBytes(one_node);
  tree.LoadFromStream(nullptr);  // absent: untouched
  EXPECT_EQ(Outline(tree), "0 old");

  for (std::string empty : {std::string(), StreamBuilder().Int(0).bytes(), StreamBuilder().Int(-2).bytes(),
                            StreamBuilder().Int(0).Record("ignored", 0, 0).bytes()}) {
    tree.LoadFromBytes(one_node);
    tree.LoadFromBytes(empty);
    EXPECT_TRUE(tree.empty()) << empty.size();
    EXPECT_FALSE(tree.truncated()) << empty.size();
  }

  // Loading starts at the stream's position and replaces what was there;
  // bytes after the last record are not read.
  tree.LoadFromBytes(StreamBuilder().Int(2).Record("x", 0, 0).Record("y", 0, 0).bytes());
  std::string bytes = "skip" + StreamBuilder().Int(1).Record("new", 0, 0).bytes() + "trailing";
  ContentsStream stream(bytes);
  ASSERT_TRUE(stream.ReadBytes(4));
  tree.LoadFromStream(&stream);
  EXPECT_EQ(Outline(tree), "0 new");
  EXPECT_FALSE(tree.truncated());
  EXPECT_EQ(stream.remaining(), 8u);
}

TEST(ContentsLoading, ReadCountedString) {
  EXPECT_EQ(ReadCountedString(nullptr), "");
  std::string bytes = StreamBuilder().Counted("abc").Int(0).Int(-4).Int(5).Bytes("abcd").bytes();
  ContentsStream stream(bytes);
  EXPECT_EQ(ReadCountedString(&stream), "abc");
  EXPECT_EQ(ReadCountedString(&stream), "");
  EXPECT_EQ(ReadCountedString(&stream), "");
  EXPECT_EQ(ReadCountedString(&stream), std::nullopt);  // 5 announced, 4 there
  EXPECT_EQ(ReadCountedString(&stream), std::nullopt);
}

// A stream using every kind of record: a cut anywhere must stop cleanly,
// keep exactly the records read before the cut, and say it was cut.
TEST(ContentsLoading, CutAtEveryLengthKeepsTheRecordsBeforeTheCut) {
  StreamBuilder builder;
  builder.Int(3)
      .Record("A", 0, 2, MakeTocNodeData("A.HTM"))
      .Record("A1", 1, 1, MakeTocNodeData("A1.HTM"))
      .Record("lifted", 0, 1, "short block")
      .Record("L1", 3, 0)
      .Record("A2", 1, 0);
  builder.Int(-3).Int(1).Int(0).Int(0).Int(0).Int(-1).Int(-1);  // no text, no block
  builder.Record("C", 0, 0, MakeTocNodeData("C.HTM"));
  const std::string& full = builder.bytes();

  ContentsTree complete;
  std::vector<std::string> all_records = LoadRecordingOrder(complete, full);
  ASSERT_FALSE(complete.truncated());
  ASSERT_EQ(all_records.size(), 7u);

  for (size_t length = 0; length < full.size(); ++length) {
    // An exactly sized heap copy, so that a sanitizer build catches any
    // read past the cut.
    std::vector<char> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    ContentsTree tree;
    std::vector<std::string> loaded = LoadRecordingOrder(tree, std::string_view(cut.data(), cut.size()));
    EXPECT_EQ(tree.truncated(), length > 0) << length;
    ASSERT_LT(loaded.size(), all_records.size()) << length;
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), all_records.begin())) << length;
    EXPECT_EQ(NodeCount(tree), loaded.size()) << length;
  }
}

TEST(ContentsLoading, HugeCountsAndSizesEndWithTheStream) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t nodes_kept;
  };
  const std::vector<Case> cases = {
      {"root count", StreamBuilder().Int(INT32_MAX).Record("only", 0, 0).bytes(), 1},
      {"text length", StreamBuilder().Int(1).Int(INT32_MAX).Bytes("abc").bytes(), 0},
      {"data size", StreamBuilder().Int(1).Counted("x").Int(0).Int(0).Int(0).Int(0).Int(INT32_MAX).Bytes("ab").bytes(),
       0},
      {"child count", StreamBuilder().Int(1).Record("parent", 0, INT32_MAX).Record("child", 1, 0).bytes(), 2},
      {"nested counts",
       StreamBuilder().Int(INT32_MAX).Record("a", 0, INT32_MAX).Record("b", 1, INT32_MAX).Record("c", 1, INT32_MAX).bytes(),
       3},
  };
  for (const Case& c : cases) {
    ContentsTree tree;
    tree.LoadFromBytes(c.bytes);
    EXPECT_TRUE(tree.truncated()) << c.name;
    EXPECT_EQ(NodeCount(tree), c.nodes_kept) << c.name;
  }
}

TEST(ContentsLoading, DeepNestingNeedsNoCallStack) {
  // Each record holds the next one as its only child.
  constexpr int32_t kDepth = 200000;
  StreamBuilder builder;
  builder.Int(1);
  for (int32_t i = 0; i < kDepth; ++i) builder.Record("n", 1, i + 1 < kDepth ? 1 : 0);

  size_t deepest = 0;
  size_t count = 0;
  {
    ContentsTree tree;
    tree.LoadFromBytes(builder.bytes());
    EXPECT_FALSE(tree.truncated());
    ForEachNodeInContentsOrder(tree, [&](size_t depth, const ContentsNode&) {
      deepest = std::max(deepest, depth);
      ++count;
    });
    // Writing walks the same depth; the copy loads back alike.
    ContentsTree copy;
    copy.LoadFromBytes(WriteContentsStream(tree));
    EXPECT_EQ(NodeCount(copy), static_cast<size_t>(kDepth));
    // Both trees are freed here, as deep as they are.
  }
  EXPECT_EQ(count, static_cast<size_t>(kDepth));
  EXPECT_EQ(deepest, static_cast<size_t>(kDepth - 1));

  // Cut off in the middle: the levels read so far stay.
  ContentsTree cut;
  cut.LoadFromBytes(std::string_view(builder.bytes()).substr(0, builder.bytes().size() / 2));
  EXPECT_TRUE(cut.truncated());
  EXPECT_GT(NodeCount(cut), 0u);
}

TEST(ContentsPageName, ReadFromTheDataBlock) {
  auto block_with = [](unsigned char length, std::string_view bytes, size_t size = kTocNodeDataSize) {
    std::string block(size, '\0');
    block[kPageNameLengthOffset] = static_cast<char>(length);
    block.replace(kPageNameOffset, std::min(bytes.size(), size - kPageNameOffset), bytes.substr(0, size - kPageNameOffset));
    return block;
  };
  struct Case {
    const char* name;
    std::optional<std::string> data;
    std::optional<std::string_view> stored;
    std::optional<std::string_view> for_address;
  };
  const std::string longest(255, 'P');
  const std::vector<Case> cases = {
      {"no block", std::nullopt, std::nullopt, std::nullopt},
      {"length 0", block_with(0, "A.HTM"), std::nullopt, std::nullopt},
      {"block of 511 bytes", block_with(5, "A.HTM", 511), std::nullopt, std::nullopt},
      {"plain", block_with(5, "A.HTM"), "A.HTM", "A.HTM"},
      {"bytes past the length ignored", block_with(3, "A.HTM"), "A.H", "A.H"},
      {"blanks and controls kept, trimmed for the address", block_with(9, " \t2.htm\r\n"), " \t2.htm\r\n", "2.htm"},
      {"only blanks", block_with(2, "  "), "  ", ""},
      {"255 bytes", block_with(255, longest), longest, longest},
      {"longer block", block_with(5, "B.HTM", 600), "B.HTM", "B.HTM"},
  };
  for (const Case& c : cases) {
    ContentsNode node("n");
    node.data = c.data;
    EXPECT_EQ(PageName(node), c.stored) << c.name;
    EXPECT_EQ(PageNameForAddress(node), c.for_address) << c.name;
  }
}

TEST(ContentsPageName, MadeBlocksHoldTheName) {
  std::string block = MakeTocNodeData("2.HTM#part2");
  ASSERT_EQ(block.size(), kTocNodeDataSize);
  EXPECT_EQ(block.substr(0, 256), std::string(256, '\0'));
  EXPECT_EQ(PageNameInBlock(block), "2.HTM#part2");
  EXPECT_EQ(block.substr(kPageNameOffset + 11), std::string(kTocNodeDataSize - kPageNameOffset - 11, '\0'));
  EXPECT_EQ(PageNameInBlock(MakeTocNodeData("")), std::nullopt);
  EXPECT_EQ(PageNameInBlock(MakeTocNodeData(std::string(255, 'x'))), std::string(255, 'x'));
  EXPECT_THROW(MakeTocNodeData(std::string(256, 'x')), std::length_error);
}

TEST(ContentsLoading, FromTheBooksContentsEntry) {
  std::string stream = StreamBuilder().Int(1).Record("Welcome", 0, 0, MakeTocNodeData("INDEX.HTM")).bytes();
  ContentsTree tree;
  LoadContentsEntry(archive::BookImage::FromBytes(testing::Book({{"XTOC.MRVC", stream}})), tree);
  ASSERT_EQ(Outline(tree), "0 Welcome");
  EXPECT_EQ(PageName(*tree.top_level()[0]), "INDEX.HTM");

  // A contents entry that cannot be inflated leaves the tree as it was.
  auto damaged = archive::BookImage::FromBytes(testing::FakeViewer() + testing::RawEntry("XTOC.MRVC", "not zlib"));
  EXPECT_THROW(LoadContentsEntry(damaged, tree), archive::EZDecompressionError);
  EXPECT_EQ(Outline(tree), "0 Welcome");

  LoadContentsEntry(archive::BookImage::FromBytes(testing::Book({{"INDEX.HTM", "x"}})), tree);
  EXPECT_TRUE(tree.empty());
  EXPECT_FALSE(tree.truncated());
}

}  // namespace
}  // namespace onebook::contents
