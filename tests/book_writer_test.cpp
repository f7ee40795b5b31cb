#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <filesystem>
#include <random>

#include "archive/book_image.h"
#include "archive/book_writer.h"
#include "archive/extract.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"
#include "text/ascii.h"

namespace onebook::archive {
namespace {

using testing::FakeViewer;
using testing::TemporaryFolder;

std::vector<PendingEntry> Entries(const std::vector<std::pair<std::string, std::string>>& list) {
  std::vector<PendingEntry> entries;
  for (const auto& [name, content] : list) entries.push_back({name, [content] { return content; }});
  return entries;
}

std::string WriteError(std::string_view viewer, const std::vector<std::pair<std::string, std::string>>& list,
                       const std::string& output) {
  try {
    WriteBook(viewer, Entries(list), output, 0755);
  } catch (const BookWriteError& error) {
    return error.what();
  }
  return "no error";
}

TEST(WriteBook, StoresEntriesSortedSoPrefixNamesAreFoundFirst) {
  TemporaryFolder folder;
  std::string path = folder.path() + "/book";
  WriteBook(FakeViewer(), Entries({{"2.HTM2.JPG", "picture"}, {"XSE1.MRVC", "[cSettings]"}, {"2.HTM", "two"}}),
            path, 0750);
  BookImage book = BookImage::Open(path);
  EXPECT_EQ(book.EntryScan(), (std::vector<std::string>{"2.HTM", "2.HTM2.JPG", "XSE1.MRVC"}));
  EXPECT_EQ(book.FindEntry("2.htm"), "two");
  EXPECT_EQ(book.FindEntry("2.HTM2.JPG"), "picture");
  EXPECT_EQ(book.bytes().substr(0, FakeViewer().size()), FakeViewer());
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u);
}

TEST(WriteBook, ContentThatWouldHoldMarkersStillRoundTrips) {
  // Stored uncompressed these would plant markers; the writer must pick a
  // compression without them, and the lookup must still find every byte.
  std::string hostile;
  for (int i = 0; i < 2000; ++i) hostile += "#1!#A\xb6!2!#A";
  TemporaryFolder folder;
  std::string path = folder.path() + "/book";
  WriteBook(FakeViewer(), Entries({{"A", hostile}, {"B", "#1!#"}, {"EMPTY", ""}}), path, 0755);
  BookImage book = BookImage::Open(path);
  EXPECT_EQ(book.FindEntry("A"), hostile);
  EXPECT_EQ(book.FindEntry("B"), "#1!#");
  EXPECT_TRUE(book.LocateEntry("EMPTY").found);
  EXPECT_EQ(book.EntryScan(), (std::vector<std::string>{"A", "B", "EMPTY"}));
}

TEST(WriteBook, IncompressibleContentWithMarkersIsStoredCutAroundThem) {
  // Random bytes do not compress, so every deflate setting keeps the
  // planted markers; the writer must still store the entry.
  std::mt19937 random(7);
  std::string picture(300000, '\0');
  for (char& c : picture) c = static_cast<char>(random());
  for (size_t at = 1000; at + 8 < picture.size(); at += 70001) picture.replace(at, 8, "#1!#!2!#");
  picture.replace(65534, 4, "!2!#");  // straddling the first stored block's end
  TemporaryFolder folder;
  std::string path = folder.path() + "/book";
  WriteBook(FakeViewer(), Entries({{"PHOTO.JPG", picture}, {"EMPTY.BIN", ""}}), path, 0755);
  BookImage book = BookImage::Open(path);
  EXPECT_EQ(book.FindEntry("PHOTO.JPG"), picture);
  EXPECT_EQ(book.EntryScan(), (std::vector<std::string>{"EMPTY.BIN", "PHOTO.JPG"}));
}

TEST(WriteBook, SameInputGivesTheSameBytes) {
  TemporaryFolder folder;
  auto list = std::vector<std::pair<std::string, std::string>>{{"B.HTM", "bee"}, {"A.HTM", std::string(50000, 'a')}};
  WriteBook(FakeViewer(), Entries(list), folder.path() + "/one", 0755);
  WriteBook(FakeViewer(), Entries(list), folder.path() + "/two", 0755);
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/one"), platform::ReadWholeFile(folder.path() + "/two"));
}

TEST(WriteBook, RefusesBadViewersAndNamesAndLeavesNothingBehind) {
  TemporaryFolder folder;
  std::string path = folder.path() + "/book";
  testing::WriteTestFile(path, "old book");
  std::string no_marker = "plain program";
  std::string two_markers = FakeViewer() + FakeViewer();
  // A viewer ending in "#1!" would form a second marker with the first entry's.
  std::string straddling = FakeViewer() + "#1!";
  struct Case {
    std::string viewer;
    std::vector<std::pair<std::string, std::string>> entries;
    const char* message_part;
  } cases[] = {
      {no_marker, {{"A", "a"}}, "exactly once; it holds it 0 times"},
      {two_markers, {{"A", "a"}}, "it holds it 2 times"},
      {straddling, {{"A", "a"}}, "stray archive marker"},
      {FakeViewer(), {{"A", "a"}, {"A", "b"}}, "two files make the same entry \"A\""},
      {FakeViewer(), {{"lower.htm", "a"}}, "lower-case"},
      {FakeViewer(), {{"X\xb6Y", "a"}}, "0xB6"},
      {FakeViewer(), {{"A#1!#B", "a"}}, "marker"},
      {FakeViewer(), {{" A", "a"}}, "blank"},
      {FakeViewer(), {{"", "a"}}, "empty"},
      {FakeViewer(), {{std::string(4097, 'N'), "a"}}, "longer than 4096"},
  };
  for (const Case& c : cases)
    EXPECT_NE(WriteError(c.viewer, c.entries, path).find(c.message_part), std::string::npos)
        << c.message_part << ": " << WriteError(c.viewer, c.entries, path);
  EXPECT_EQ(platform::ReadWholeFile(path), "old book");
  size_t files = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left
}

TEST(SplitString, KeepsOrDropsEmptyPieces) {
  std::vector<std::string> pieces{"stale"};
  text::SplitString("A\\B\\", "\\", pieces, true);
  EXPECT_EQ(pieces, (std::vector<std::string>{"A", "B"}));
  text::SplitString("\\A\\", "\\", pieces, true);
  EXPECT_EQ(pieces, (std::vector<std::string>{"", "A"}));
  text::SplitString("\\A\\\\B", "\\", pieces, false);
  EXPECT_EQ(pieces, (std::vector<std::string>{"A", "B"}));
  text::SplitString("", "\\", pieces, true);
  EXPECT_TRUE(pieces.empty());
}

TEST(ExtractEntries, WritesOrdinaryEntriesIntoFolders) {
  std::string image = testing::Book({{"XSE1.MRVC", "[cSettings]"},
                                     {"IMAGES/PIC.JPG", "jpeg"},
                                     {"SUB\\DEEP\\PAGE.HTM", "deep"},
                                     {"EMPTY.HTM", ""},
                                     {"X.mrvc", "small-letter internal extension"},
                                     {"../EVIL.HTM", "evil"},
                                     {"A/../../EVIL2.HTM", "evil"},
                                     {"INDEX.HTM", "home"}});
  auto book = BookImage::FromBytes(image);
  TemporaryFolder folder;
  std::vector<std::string> skipped;
  platform::FileDescriptor root = platform::OpenFolder(folder.path());
  ExtractCounts counts = ExtractEntries(book, root.get(), [&](std::string_view name, ExtractSkip) {
    skipped.emplace_back(name);
  });
  EXPECT_EQ(counts.written, 3u);  // "X.mrvc" is looked up as X.MRVC: absent
  EXPECT_EQ(counts.refused, 2u);
  EXPECT_EQ(skipped, (std::vector<std::string>{"XSE1.MRVC", "../EVIL.HTM", "A/../../EVIL2.HTM"}));
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/IMAGES/PIC.JPG"), "jpeg");
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/SUB/DEEP/PAGE.HTM"), "deep");
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/INDEX.HTM"), "home");
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/EMPTY.HTM"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/XSE1.MRVC"));
}

TEST(ExtractEntries, NeverWritesThroughSymbolicLinks) {
  TemporaryFolder outside;
  TemporaryFolder folder;
  std::filesystem::create_directory_symlink(outside.path(), folder.path() + "/IMAGES");
  std::filesystem::create_symlink(outside.path() + "/target", folder.path() + "/INDEX.HTM");
  platform::FileDescriptor root = platform::OpenFolder(folder.path());
  for (const char* name : {"IMAGES/PIC.JPG", "INDEX.HTM"}) {
    auto book = BookImage::FromBytes(testing::Book({{name, "data"}}));
    EXPECT_THROW(ExtractEntries(book, root.get()), platform::FileError) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
}

TEST(ExtractEntries, ReportsAFolderThatCannotBeMade) {
  auto book = BookImage::FromBytes(testing::Book({{"SUB/PAGE.HTM", "x"}}));
  TemporaryFolder folder;
  platform::FileDescriptor root = platform::OpenFolder(folder.path());
  platform::SystemCalls().mkdirat = [](int, const char*, mode_t) {
    errno = EACCES;
    return -1;
  };
  try {
    ExtractEntries(book, root.get());
    ADD_FAILURE() << "no error";
  } catch (const platform::FileError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot create folder \"SUB\""), std::string::npos) << error.what();
  }
  platform::RestoreSystemCalls();
}

}  // namespace
}  // namespace onebook::archive
