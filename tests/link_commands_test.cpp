// Link commands: the address a link carries, and what the viewer makes of it.
#include "archive/entry_format.h"
#include "platform/real_case_address.h"
#include "navigation/link_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_support.h"
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::navigation {
namespace {

// The argument is expected in its final form, decoded and in capitals.
struct CommandCase {
  std::string address;
  LinkCommand command;
  std::string argument;
};

// The marker "#DO#" is found in any letter case. The cases take the five characters after it as
// the word with its closing "#", and the rest as the argument. In "#DO#PRINTER" those five are
// "PRINT", which is no command, and "ER" is left over; "#DO#SHOW" lacks the closing "#" and so
// runs nothing.
TEST(LinkCommandAddress, WordAndArgumentAreCutFromTheFirstMarker) {
  const std::vector<CommandCase> cases = {
      {"http://ebook/index.htm#DO#SHOW#hello", LinkCommand::kShow, "HELLO"},
      {"http://ebook/index.htm#do#show#hello", LinkCommand::kShow, "HELLO"},
      {"#Do#sHoW#Hello%20there%5Cyou", LinkCommand::kShow, "HELLO THERE\\YOU"},
      // Only %5C and %20, exactly: %5c and other escapes stay as written,
      // then take capitals like any other text.
      {"#DO#SHOW#a%5cb%21c%2fd", LinkCommand::kShow, "A%5CB%21C%2FD"},
      {"x#DO#OPEN#$drv$\\setup.exe", LinkCommand::kOpen, "$DRV$\\SETUP.EXE"},
      {"#DO#EXIT#ignored", LinkCommand::kExit, "IGNORED"},
      {"#DO#QUIT#", LinkCommand::kExit, ""},
      {"#DO#FIND#", LinkCommand::kFind, ""},
      {"#DO#TOC1#", LinkCommand::kContents, ""},
      {"#DO#prin#", LinkCommand::kPrint, ""},
      // The second marker is part of the first one's argument.
      {"#DO#SHOW#one#DO#EXIT#", LinkCommand::kShow, "ONE#DO#EXIT#"},
      // Unknown, cut short, or missing words run nothing but still cancel.
      {"#DO#PRINT", LinkCommand::kNone, ""},
      {"#DO#PRINTER", LinkCommand::kNone, "ER"},
      {"#DO#SHO", LinkCommand::kNone, ""},
      {"http://ebook/a.htm#DO#", LinkCommand::kNone, ""},
      {"#DO#SHOW", LinkCommand::kNone, ""},
      {"#DO#XXXX#text", LinkCommand::kNone, "TEXT"},
  };
  for (const auto& c : cases) {
    LinkDecision decision = DecideLinkAddress(c.address);
    EXPECT_TRUE(decision.is_command) << c.address;
    EXPECT_EQ(decision.command, c.command) << c.address;
    EXPECT_EQ(decision.argument, c.argument) << c.address;
    // The page is named for ordinary addresses only; a command leaves it empty, even where a page
    // stands before the marker.
    EXPECT_EQ(decision.current_page, "") << c.address;
  }
}

TEST(LinkCommandAddress, OrdinaryAddressNamesThePageWithoutTheBase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://ebook/index.htm", "INDEX.HTM"},
      {"http://ebook/sub%5Cpage%20one.htm", "SUB\\PAGE ONE.HTM"},
      {"http://ebook/a.htm#part2", "A.HTM#PART2"},
      {"http://ebook/a%5cb%41.htm", "A%5CB%41.HTM"},
      {"http://ebook/", ""},
      {"http://ebook", ""},
      {"", ""},
      {"http://ebook/x", "X"},
      // Not the memory base: the same 13 bytes are dropped all the same.
      {"file:///tmp/book/page.htm", "OOK/PAGE.HTM"},
      // A "#DO" that is not the whole marker is no command.
      {"http://ebook/a.htm#DONE#", "A.HTM#DONE#"},
  };
  for (const auto& [address, page] : cases) {
    LinkDecision decision = DecideLinkAddress(address);
    EXPECT_FALSE(decision.is_command) << address;
    EXPECT_EQ(decision.current_page, page) << address;
  }
}

TEST(LinkCommandAddress, AnyBytesGiveADecisionWithoutFailing) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  // Tails of 256, 249 and so on down to 4 bytes are tried, each as a plain address and as the text
  // after a marker. The first one starts with a zero byte, which must not end the text.
  for (std::size_t cut = 0; cut <= bytes.size(); cut += 7) {
    EXPECT_NO_THROW(DecideLinkAddress(bytes.substr(cut)));
    EXPECT_NO_THROW(DecideLinkAddress("#DO#" + bytes.substr(cut)));
  }
  // Upper-casing touches only a-z: other bytes, high ones included, stay.
  EXPECT_EQ(text::UpperCaseAscii(bytes).size(), bytes.size());
  // In Latin-1 these two bytes are the small and the capital form of one letter, so upper-casing
  // by a code page would make them equal.
  EXPECT_EQ(DecodeLinkText("\xe9\xc9z"), "\xe9\xc9Z");
}

// Only the start of an address counts, so naming the base further on, as the data address does,
// gains nothing. Pages at the memory address are the book's own even when the base is a folder.
TEST(LinkCommandSource, OnlyTheBooksOwnPagesMayRunCommands) {
  const std::string memory = "http://ebook/";
  const std::string folder = "file:///tmp/onebook-1234/";
  EXPECT_TRUE(IsBookOwnPage("http://ebook/index.htm", memory));
  EXPECT_TRUE(IsBookOwnPage("HTTP://EBOOK/INDEX.HTM", memory));
  EXPECT_TRUE(IsBookOwnPage("http://ebook/index.htm", folder));
  EXPECT_TRUE(IsBookOwnPage("file:///tmp/onebook-1234/sub/a.htm", folder));
  // The slash that ends the base matters here: without it "onebook-1234" would also be the start
  // of "onebook-12345".
  EXPECT_FALSE(IsBookOwnPage("file:///tmp/onebook-12345/a.htm", folder));
  EXPECT_FALSE(IsBookOwnPage("file:///tmp/other.htm", folder));
  EXPECT_FALSE(IsBookOwnPage("http://ebook.example.com/a.htm", memory));
  EXPECT_FALSE(IsBookOwnPage("http://example.invalid/#DO#SHOW#x", memory));
  EXPECT_FALSE(IsBookOwnPage("about:blank", memory));
  EXPECT_FALSE(IsBookOwnPage("data:text/html,<a href='http://ebook/'>", memory));
  EXPECT_FALSE(IsBookOwnPage("", memory));
  // A base that is not a folder address vouches for nothing.
  EXPECT_FALSE(IsBookOwnPage("file:///etc/passwd", ""));
  EXPECT_FALSE(IsBookOwnPage("file:///etc/passwd", "file://"));
  EXPECT_FALSE(IsBookOwnPage("file:///etc/passwd", "file:///"));
  // Nor does a base of another scheme: the book folder is on the disk.
  EXPECT_FALSE(IsBookOwnPage("https://example.invalid/a.htm", "https://example.invalid/"));
  EXPECT_FALSE(IsBookOwnPage("data:://x/a.htm", "data:://x/"));
}

TEST(OpenCommandTarget, AddressesGoAsTheyAreWithALowerCaseScheme) {
  // In order: what $DRV$ stands for, what $WIN$ stands for, and the folder where relative names
  // start.
  OpenPlaces places{"/media/disc", "/", "/home/reader"};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"HTTP://EXAMPLE.COM/PAGE%20A", "http://EXAMPLE.COM/PAGE%20A"},
      {"MAILTO:ME@EXAMPLE.COM", "mailto:ME@EXAMPLE.COM"},
      {"X-SCHEME+1.2:WHAT", "x-scheme+1.2:WHAT"},
  };
  for (const auto& [argument, address] : cases) {
    // Schemes mean the same in any letter case, but a path may not, so only the part before the
    // colon is changed. Escapes such as %20 are not encoded a second time.
    OpenTarget target = ResolveOpenArgument(argument, places);
    EXPECT_EQ(target.kind, OpenTarget::Kind::kAddress) << argument;
    EXPECT_EQ(target.value, address) << argument;
  }
  EXPECT_EQ(ResolveOpenArgument("", places).kind, OpenTarget::Kind::kNothing);
}

TEST(OpenCommandTarget, PlaceholdersBecomeTheViewersMountPointAndTheRoot) {
  OpenPlaces places{"/media/disc", "/", "/nonexistent-cwd"};
  // A slash is put after the mount point, so that "$DRV$SETUP.EXE" does not run together as
  // "/media/discSETUP.EXE". A root of "/" already ends in one and gets no second. The backslash is
  // still there because this step only replaces; ResolveOpenArgument turns separators.
  EXPECT_EQ(ReplaceDrivePlaceholders("$DRV$\\SETUP.EXE", places), "/media/disc/\\SETUP.EXE");
  EXPECT_EQ(ReplaceDrivePlaceholders("$DRV$$WIN$$DRV$", places), "/media/disc///media/disc/");
  // Paths: backslashes are separators, doubled separators collapse, and
  // names that exist nowhere stay as written.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"$DRV$\\SETUP.EXE", "/media/disc/SETUP.EXE"},
      {"$DRV$SETUP.EXE", "/media/disc/SETUP.EXE"},
      {"$WIN$\\NO-SUCH-FOLDER\\X.TXT", "/NO-SUCH-FOLDER/X.TXT"},
      {"C:\\DOCS\\A.TXT", "/nonexistent-cwd/C:/DOCS/A.TXT"},
      {"README.TXT", "/nonexistent-cwd/README.TXT"},
      {"$DRV$", "/media/disc"},
  };
  // A single letter before the colon is not taken for a scheme, so "C:\DOCS\A.TXT" is a relative
  // path whose first folder is "C:". "$DRV$" alone loses the slash that replacing it added.
  for (const auto& [argument, path] : cases) {
    OpenTarget target = ResolveOpenArgument(argument, places);
    EXPECT_EQ(target.kind, OpenTarget::Kind::kFile) << argument;
    EXPECT_EQ(target.value, path) << argument;
  }
  places.viewer_mount_point = "/";
  // A mount point that is the root itself must not lead to a doubled slash.
  EXPECT_EQ(ResolveOpenArgument("$DRV$\\NO-SUCH.EXE", places).value, "/NO-SUCH.EXE");
}

// Link arguments arrive in capitals, so on a file system that tells letter case apart the real
// name has to be looked up, one folder after another.
TEST(OpenCommandTarget, UpperCasedNamesFindTheFilesOnDiskComponentByComponent) {
  testing::TemporaryFolder folder;
  const std::string& root = folder.path();
  testing::WriteTestFile(root + "/Docs/Read Me.txt", "x");
  testing::WriteTestFile(root + "/Docs/sub/b.htm", "x");
  // These two names, and the two under Exact, need a file system that keeps "ab" and "aB" apart.
  testing::WriteTestFile(root + "/Twins/ab", "x");
  testing::WriteTestFile(root + "/Twins/aB", "x");
  testing::WriteTestFile(root + "/Exact/AB", "x");
  testing::WriteTestFile(root + "/Exact/ab", "x");
  OpenPlaces places{root, "/", root + "/Docs"};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"$DRV$\\DOCS\\READ ME.TXT", root + "/Docs/Read Me.txt"},
      {"READ ME.TXT", root + "/Docs/Read Me.txt"},
      {"SUB\\B.HTM", root + "/Docs/sub/b.htm"},
      {".\\SUB\\..\\SUB\\B.HTM", root + "/Docs/./sub/../sub/b.htm"},
      // Several names fit: the first in byte order; one written exactly wins.
      {"$DRV$\\TWINS\\AB", root + "/Twins/aB"},
      {"$DRV$\\EXACT\\AB", root + "/Exact/AB"},
      // From the first name that is nowhere on, the rest stays as written.
      {"$DRV$\\DOCS\\MISSING\\SUB\\B.HTM", root + "/Docs/MISSING/SUB/B.HTM"},
  };
  // "." and ".." stay in the result instead of being folded away. After MISSING no more names are
  // looked up, so SUB keeps its capitals although Docs/sub exists.
  for (const auto& [argument, path] : cases) {
    OpenTarget target = ResolveOpenArgument(argument, places);
    EXPECT_EQ(target.kind, OpenTarget::Kind::kFile) << argument;
    EXPECT_EQ(target.value, path) << argument;
  }
  // A folder that cannot be read leaves the name as written, without error.
  if (geteuid() != 0) {
    // Mode 0 shuts out the owner but not root, who would still find "sub"; hence the condition.
    ASSERT_EQ(chmod((root + "/Docs").c_str(), 0), 0);
    EXPECT_EQ(platform::ResolvePathIgnoringCase(root + "/Docs/SUB"), root + "/Docs/SUB");
    // Without these rights an ordinary user could not remove the files inside.
    chmod((root + "/Docs").c_str(), 0700);
  }
}

// A plain path cannot carry a place, so a page with one becomes a file address. The whole name is
// looked for first, which is how "C#.TXT" stays a file. The text is split at "#" only if the part
// before it exists: "GONE.HTM#PART" is kept whole. The page takes its spelling from the disk,
// while the place keeps its capitals.
TEST(OpenCommandTarget, APlaceInAPageIsNoPartOfItsFilesName) {
  testing::TemporaryFolder folder;
  const std::string& root = folder.path();
  testing::WriteTestFile(root + "/docs/Manual.htm", "x");
  testing::WriteTestFile(root + "/docs/C#.txt", "x");
  OpenPlaces places{root, "/", root + "/docs"};
  // The folder's own path is encoded too, as it may hold characters that an address cannot.
  const std::string address = "file://" + text::PercentEncodePath(root + "/docs/Manual.htm");
  struct Case {
    std::string argument;
    OpenTarget::Kind kind;
    std::string value;
  } cases[] = {
      {"MANUAL.HTM#PART", OpenTarget::Kind::kAddress, address + "#PART"},
      {"MANUAL.HTM#PART TWO", OpenTarget::Kind::kAddress, address + "#PART%20TWO"},
      // A file that has the "#" in its name is that file.
      {"C#.TXT", OpenTarget::Kind::kFile, root + "/docs/C#.txt"},
      {"GONE.HTM#PART", OpenTarget::Kind::kFile, root + "/docs/GONE.HTM#PART"},
  };
  for (const Case& c : cases) {
    OpenTarget target = ResolveOpenArgument(c.argument, places);
    EXPECT_EQ(target.kind, c.kind) << c.argument;
    EXPECT_EQ(target.value, c.value) << c.argument;
  }
}

TEST(OpenCommandTarget, MountPointIsTheHighestFolderOnTheSameDevice) {
  testing::TemporaryFolder folder;
  testing::WriteTestFile(folder.path() + "/a/b/viewer", "x");
  std::string mount = platform::MountPointOf(folder.path() + "/a/b/viewer");
  // Where the temporary folder is mounted differs between machines, so the test checks what must
  // hold anywhere: the mount point is the start of the path and lies on the same device.
  EXPECT_EQ(folder.path().rfind(mount, 0), 0u) << mount;
  struct stat in_mount {}, in_file {};
  ASSERT_EQ(stat(mount.c_str(), &in_mount), 0);
  ASSERT_EQ(stat(folder.path().c_str(), &in_file), 0);
  EXPECT_EQ(in_mount.st_dev, in_file.st_dev);
  // On Linux /proc is a file system of its own, which gives one answer known beforehand.
  EXPECT_EQ(platform::MountPointOf("/proc/self/status"), "/proc");
  EXPECT_EQ(platform::MountPointOf("/"), "/");
}

}  // namespace
}  // namespace onebook::navigation
