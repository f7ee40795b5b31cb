/*
 * Writes book files with WriteBook and reads them back through BookImage, then extracts books made
 * in memory and looks at what lands on disk. The extraction tests open the destination as a folder
 * descriptor and hand it to ExtractEntries, which reports what it passes over through a callback
 * and its totals in ExtractCounts. Tests that touch the disk work in temporary folders of their
 * own. The last one also swaps a call in the shared SystemCalls table and has to put it back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <map>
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
using testing::PendingEntries;
using testing::TemporaryFolder;

// Gives the message of the BookWriteError that a write ends in, or "no error", which matches none
// of the expected messages. Another kind of exception passes through and fails the test.
std::string WriteError(std::string_view viewer, const std::vector<std::pair<std::string, std::string>>& list,
                       const std::string& output) {
  try {
    WriteBook(viewer, PendingEntries(list), output, 0755);
  } catch (const BookWriteError& error) {
    return error.what();
  }
  return "no error";
}

TEST(WriteBook, StoresEntriesSortedSoPrefixNamesAreFoundFirst) {
  TemporaryFolder folder;
  std::string path = folder.path() + "/book";
  // The longer name goes in first, so the order read back below comes from the writer. "2.HTM" has
  // to stand before "2.HTM2.JPG", which begins with the same bytes.
  WriteBook(FakeViewer(), PendingEntries({{"2.HTM2.JPG", "picture"}, {"XSE1.MRVC", "[cSettings]"}, {"2.HTM", "two"}}),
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
  // Each piece of 11 bytes looks like a start marker, the name "A" and an end marker before
  // another name byte, so a lookup of "A" could stop inside the content of A itself.
  for (int i = 0; i < 2000; ++i) hostile += "#1!#A\xb6!2!#A";
  TemporaryFolder folder;
  std::string path = folder.path() + "/book";
  WriteBook(FakeViewer(), PendingEntries({{"A", hostile}, {"B", "#1!#"}, {"EMPTY", ""}}), path, 0755);
  BookImage book = BookImage::Open(path);
  EXPECT_EQ(book.FindEntry("A"), hostile);
  EXPECT_EQ(book.FindEntry("B"), "#1!#");
  // Empty bytes alone would not prove that the entry is there, so its found flag is asked for.
  EXPECT_TRUE(book.LocateEntry("EMPTY").found);
  EXPECT_EQ(book.EntryScan(), (std::vector<std::string>{"A", "B", "EMPTY"}));
}

TEST(WriteBook, IncompressibleContentWithMarkersIsStoredCutAroundThem) {
  // Random bytes do not compress, so every deflate setting keeps the
  // planted markers; the writer must still store the entry.
  std::mt19937 random(7);
  std::string picture(300000, '\0');
  for (char& c : picture) c = static_cast<char>(random());
  // Markers land at 1000, 71001, 141002, 211003 and 281004, spread over the blocks, and the
  // condition keeps the last one inside the string so that replace does not lengthen it.
  for (size_t at = 1000; at + 8 < picture.size(); at += 70001) picture.replace(at, 8, "#1!#!2!#");
  // A stored deflate block takes at most 65535 bytes, so a full first block ends at offset 65534.
  // The "!" falls there and "2!#" goes to the next block, with that block's header between them.
  picture.replace(65534, 4, "!2!#");  // straddling the first stored block's end
  TemporaryFolder folder;
  std::string path = folder.path() + "/book";
  WriteBook(FakeViewer(), PendingEntries({{"PHOTO.JPG", picture}, {"EMPTY.BIN", ""}}), path, 0755);
  BookImage book = BookImage::Open(path);
  EXPECT_EQ(book.FindEntry("PHOTO.JPG"), picture);
  EXPECT_EQ(book.EntryScan(), (std::vector<std::string>{"EMPTY.BIN", "PHOTO.JPG"}));
}

TEST(WriteBook, SameInputGivesTheSameBytes) {
  TemporaryFolder folder;
  // The names are given out of order and the two files have different paths, so equal bytes show
  // that the path leaves no trace in the book.
  auto list = std::vector<std::pair<std::string, std::string>>{{"B.HTM", "bee"}, {"A.HTM", std::string(50000, 'a')}};
  WriteBook(FakeViewer(), PendingEntries(list), folder.path() + "/one", 0755);
  WriteBook(FakeViewer(), PendingEntries(list), folder.path() + "/two", 0755);
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/one"), platform::ReadWholeFile(folder.path() + "/two"));
}

TEST(WriteBook, RefusesBadViewersAndNamesAndLeavesNothingBehind) {
  TemporaryFolder folder;
  std::string path = folder.path() + "/book";
  // A book already at the output path shows that a refused write leaves the old file whole.
  testing::WriteTestFile(path, "old book");
  std::string no_marker = "plain program";
  std::string two_markers = FakeViewer() + FakeViewer();
  // A viewer ending in "#1!" would form a second marker with the first entry's.
  std::string straddling = FakeViewer() + "#1!";
  // FakeViewer holds the start marker once, so none and two are both refused. In the NUL case the
  // length 23 is needed, or the string would end at the first NUL: twice "..\0X/" is 10, and
  // ".BASH_PROFILE" 13. The last name has 4095 bytes, yet 4094 + 3 makes 4097 as stored, one over
  // the limit.
  struct Case {
    std::string viewer;
    std::vector<std::pair<std::string, std::string>> entries;
    const char* message_part;
  } cases[] = {
      {no_marker, {{"A", "a"}}, "exactly once; it holds it 0 times"},
      {two_markers, {{"A", "a"}}, "it holds it 2 times"},
      {straddling, {{"A", "a"}}, "stray archive marker"},
      // Code that spelled the end marker out, followed by a byte a name can
      // begin with: the entry "H" would be looked for there.
      {FakeViewer() + "!2!#H\xc7", {{"H", "h"}}, "end marker before a name byte, at byte 38"},
      {FakeViewer(), {{"A", "a"}, {"A", "b"}}, "two files make the same entry \"A\""},
      {FakeViewer(), {{"lower.htm", "a"}}, "lower-case"},
      {FakeViewer(), {{std::string("..\0X/..\0X/.BASH_PROFILE", 23), "a"}}, "NUL byte"},
      {FakeViewer(), {{"A#1!#B", "a"}}, "marker"},
      {FakeViewer(), {{" A", "a"}}, "blank"},
      {FakeViewer(), {{"", "a"}}, "empty"},
      {FakeViewer(), {{std::string(4097, 'N'), "a"}}, "longer than 4096"},
      // Each 0xB6 takes three bytes as stored.
      {FakeViewer(), {{std::string(4094, 'N') + "\xb6", "a"}}, "longer than 4096 bytes as stored"},
  };
  for (const Case& c : cases)
    EXPECT_NE(WriteError(c.viewer, c.entries, path).find(c.message_part), std::string::npos)
        << c.message_part << ": " << WriteError(c.viewer, c.entries, path);
  EXPECT_EQ(platform::ReadWholeFile(path), "old book");
  // The end marker followed by a byte no name begins with does no harm.
  std::string harmless = folder.path() + "/harmless";
  // The length 12 carries the string past the NUL inside it and takes in the closing NUL of the
  // literal. One end marker is thus followed by a NUL, the other by a small "a", and the writer
  // accepts neither at the start of a name.
  WriteBook(FakeViewer() + std::string("!2!#\0 !2!#a", 12), PendingEntries({{"H", "h"}}), harmless, 0644);
  EXPECT_EQ(BookImage::Open(harmless).FindEntry("h"), "h");
  std::filesystem::remove(harmless);
  size_t files = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left
}

TEST(SplitString, KeepsOrDropsEmptyPieces) {
  // Starting with "stale" shows that a call replaces what the vector held. With true, an empty
  // piece at the front is kept but a separator at the end makes none; with false, empty pieces go.
  // An empty text gives no piece even with true.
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
  // The callback hears of more than the count of refusals: XSE1.MRVC is passed over as an internal
  // entry and reported, but only the two names that climb with ".." count as refused. EMPTY.HTM is
  // neither written nor reported.
  ExtractCounts counts = ExtractEntries(book, root.get(), [&](std::string_view name, ExtractSkip) {
    skipped.emplace_back(name);
  });
  EXPECT_EQ(counts.written, 4u);  // "X.mrvc" too, from its own entry
  EXPECT_EQ(counts.refused, 2u);
  EXPECT_EQ(skipped, (std::vector<std::string>{"XSE1.MRVC", "../EVIL.HTM", "A/../../EVIL2.HTM"}));
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/IMAGES/PIC.JPG"), "jpeg");
  // A backslash in an entry name parts folders just as a slash does.
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/SUB/DEEP/PAGE.HTM"), "deep");
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/INDEX.HTM"), "home");
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/X.mrvc"), "small-letter internal extension");
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/EMPTY.HTM"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/XSE1.MRVC"));
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// Whatever is already in the destination stays as it is, and nothing is
// written through it: the entry whose file or folder would take its place
// is skipped, and the rest go on.
TEST(ExtractEntries, MakesEveryFileNewAndLeavesWhatWasThereAlone) {
  struct Case {
    const char* what;
    const char* entry;
    std::function<void(const std::string& folder, const std::string& outside)> plant;
  } cases[] = {
      {"a link to a folder elsewhere", "IMAGES/PIC.JPG",
       [](const std::string& folder, const std::string& outside) {
         std::filesystem::create_directory_symlink(outside, folder + "/IMAGES");
       }},
      {"a link to a file elsewhere", "INDEX.HTM",
       [](const std::string& folder, const std::string& outside) {
         std::filesystem::create_symlink(outside + "/target", folder + "/INDEX.HTM");
       }},
      {"a hard link to a file elsewhere", "INDEX.HTM",
       [](const std::string& folder, const std::string& outside) {
         // A hard link is the same file under a second name, so opening it to truncate and write
         // would change the target with no link to be noticed. Both temporary folders must lie on
         // one file system for it to be made.
         std::filesystem::create_hard_link(outside + "/target", folder + "/INDEX.HTM");
       }},
      {"a FIFO", "INDEX.HTM",
       [](const std::string& folder, const std::string&) { ASSERT_EQ(mkfifo((folder + "/INDEX.HTM").c_str(), 0600), 0); }},
      {"a file", "INDEX.HTM",
       [](const std::string& folder, const std::string&) { testing::WriteTestFile(folder + "/INDEX.HTM", "mine"); }},
      {"a file where a folder goes", "IMAGES/PIC.JPG",
       [](const std::string& folder, const std::string&) { testing::WriteTestFile(folder + "/IMAGES", "mine"); }},
      {"a folder where a file goes", "INDEX.HTM",
       [](const std::string& folder, const std::string&) { std::filesystem::create_directory(folder + "/INDEX.HTM"); }},
  };
  for (const Case& c : cases) {
    TemporaryFolder outside, folder;
    testing::WriteTestFile(outside.path() + "/target", "private");
    c.plant(folder.path(), outside.path());
    auto book = BookImage::FromBytes(testing::Book({{c.entry, "data"}, {"OTHER.HTM", "other"}}));
    platform::FileDescriptor root = platform::OpenFolder(folder.path());
    std::vector<std::string> refused;
    ExtractCounts counts = ExtractEntries(book, root.get(), [&](std::string_view name, ExtractSkip why) {
      if (why == ExtractSkip::kAlreadyThere) refused.emplace_back(name);
    });
    EXPECT_EQ(refused, std::vector<std::string>{c.entry}) << c.what;
    EXPECT_EQ(counts.written, 1u) << c.what;
    EXPECT_EQ(counts.refused, 1u) << c.what;
    EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/OTHER.HTM"), "other") << c.what;
    EXPECT_EQ(platform::ReadWholeFile(outside.path() + "/target"), "private") << c.what;
    // The linked folder is the case for this check: a PIC.JPG written through it would appear
    // here, with target itself unchanged.
    EXPECT_EQ(Names(outside.path()), std::vector<std::string>{"target"}) << c.what;
  }
}

// Every file below `folder`, as a path from it, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  // Folders are left out, so what counts is files and their bytes. The map sorts by path, since
  // the iterator promises no order.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), folder).string()] = platform::ReadWholeFile(entry.path());
  return files;
}

// Books that made extraction write outside its folder, write one entry's
// bytes under another's name, or give up on every later entry. Each is
// extracted three folders deep, so that a name climbing out would land
// inside the test's folder, where it is seen.
TEST(ExtractEntries, HostileNamesWriteOnlyWhatTheScanNamesFromThatVeryEntry) {
  using namespace std::string_literals;
  // This makes 304 bytes, over the 255 that common Linux file systems allow for one name.
  const std::string too_long = std::string(300, 'L') + ".HTM";
  // The twins .BASHRC and .bashrc need a file system that tells letter case apart. In the damaged
  // case INDEX.HTM is written before the error and Z.HTM, which comes after it, is not.
  struct Case {
    const char* what;
    std::string image;
    std::map<std::string, std::string> files;  // below the folder extracted into
    std::vector<std::pair<std::string, ExtractSkip>> skipped;
    const char* error = "";  // that stops the extraction
  } cases[] = {
      {"pieces cut short at a NUL, which the system calls read as \"..\"",
       testing::Book({{"..\0X/..\0X/.BASH_PROFILE"s, "evil"}, {"..\0X\\..\0X\\EVIL.HTM"s, "evil"},
                      {"INDEX.HTM", "home"}}),
       {{"INDEX.HTM", "home"}},
       {{"..\0X/..\0X/.BASH_PROFILE"s, ExtractSkip::kNotAName},
        {"..\0X\\..\0X\\EVIL.HTM"s, ExtractSkip::kNotAName}}},
      {"a lower-case twin whose lookup finds the upper-case entry",
       testing::Book({{".BASHRC", "upper"}, {".bashrc", "its own"}}),
       {{".BASHRC", "upper"}, {".bashrc", "its own"}},
       {}},
      {"a twin that holds no payload of its own: damage, as any entry that cannot be inflated",
       testing::Book({{"INDEX.HTM", "home"}}) + "#1!#index.htm\xb6" + testing::Entry("Z.HTM", "z"),
       {{"INDEX.HTM", "home"}},
       {},
       "buffer error"},
      {"a name longer than the file system takes, before others",
       testing::Book({{too_long, "long"}, {"A.HTM", "a"}, {"SUB/" + too_long, "long"}, {"Z.HTM", "z"}}),
       {{"A.HTM", "a"}, {"Z.HTM", "z"}},
       {{too_long, ExtractSkip::kNameTooLong}, {"SUB/" + too_long, ExtractSkip::kNameTooLong}}},
  };
  for (const Case& c : cases) {
    TemporaryFolder outer;
    std::string folder = outer.path() + "/a/b/c";
    std::filesystem::create_directories(folder);
    auto book = BookImage::FromBytes(c.image);
    platform::FileDescriptor root = platform::OpenFolder(folder);
    std::vector<std::pair<std::string, ExtractSkip>> skipped;
    // An exception leaves these as they were declared, so they are compared only when no error
    // came; the files and skips seen up to then are checked either way.
    ExtractCounts counts;
    std::string error;
    try {
      counts = ExtractEntries(book, root.get(), [&](std::string_view name, ExtractSkip why) {
        skipped.emplace_back(name, why);
      });
    } catch (const std::exception& caught) {
      error = caught.what();
    }
    EXPECT_EQ(error, c.error) << c.what;
    std::map<std::string, std::string> expected;
    // Paths are taken from the outer folder, so a file that climbed to "a" or "a/b" would be an
    // extra key and fail the comparison.
    for (const auto& [path, bytes] : c.files) expected["a/b/c/" + path] = bytes;
    EXPECT_EQ(FilesBelow(outer.path()), expected) << c.what;
    EXPECT_EQ(skipped, c.skipped) << c.what;
    if (!error.empty()) continue;
    EXPECT_EQ(counts.written, c.files.size()) << c.what;
    EXPECT_EQ(counts.refused, c.skipped.size()) << c.what;
  }
}

TEST(ExtractEntries, ALaterNameOfTheSameFileReplacesTheFileThisRunMade) {
  // Both names lead to A/B.HTM. A file that was there before the run would be left alone, but this
  // one the run made itself, so the second entry takes its place and both count as written.
  auto book = BookImage::FromBytes(testing::Book({{"A/B.HTM", "first"}, {"A\\B.HTM", "second"}}));
  TemporaryFolder folder;
  platform::FileDescriptor root = platform::OpenFolder(folder.path());
  ExtractCounts counts = ExtractEntries(book, root.get());
  EXPECT_EQ(counts.written, 2u);
  EXPECT_EQ(counts.refused, 0u);
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/A/B.HTM"), "second");
}

TEST(ExtractEntries, ReportsAFolderThatCannotBeMade) {
  auto book = BookImage::FromBytes(testing::Book({{"SUB/PAGE.HTM", "x"}}));
  TemporaryFolder folder;
  platform::FileDescriptor root = platform::OpenFolder(folder.path());
  // Failing the call itself works whatever rights the test runs with, root's included. errno has
  // to be set as well, as a real mkdirat does on failure, since the return value alone tells no
  // reason.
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
  // The table outlives this test, so without this line later mkdirat calls made through it would
  // still fail.
  platform::RestoreSystemCalls();
}

}  // namespace
}  // namespace onebook::archive
