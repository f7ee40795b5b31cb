// The onebook command, run as a reader or author would run it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "archive/book_image.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"

namespace onebook {
namespace {

using testing::TemporaryFolder;
using testing::WriteTestFile;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Outcome RunOnebook(const std::vector<std::string>& args) {
  TemporaryFolder scratch;
  std::string command = ONEBOOK_TOOL;
  for (const auto& arg : args) command += " " + Quote(arg);
  command += " >" + scratch.path() + "/out 2>" + scratch.path() + "/err </dev/null";
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, platform::ReadWholeFile(scratch.path() + "/out"),
          platform::ReadWholeFile(scratch.path() + "/err")};
}

class OnebookCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = folder_.path() + "/book";
    WriteTestFile(book_, testing::Book({
        {"XSE1.MRVC", "[cSettings]\r\nDATA=01\r\n[cInfo]\r\ntitle=  Tab\there \r\n"},
        {"1.HTM", "no title, the word needle"},
        {"2.HTM", "<title>Second\tpage</title> NEEDLE"},
        {"EMPTY.TXT", ""},
        {"BACK\\SLASH.HTM", "x"},
    }) + testing::RawEntry("BROKEN.HTM", "\x78\x9c\xff\xff") + testing::Entry("Z.HTM", "needle"));
  }
  TemporaryFolder folder_;
  std::string book_;
};

TEST_F(OnebookCommand, ListCatAndEscapes) {
  Outcome list = RunOnebook({"list", book_});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "XSE1.MRVC\n1.HTM\n2.HTM\nEMPTY.TXT\nBACK\\\\SLASH.HTM\nBROKEN.HTM\nZ.HTM\n");

  Outcome cat = RunOnebook({"cat", book_, "2.htm"});
  EXPECT_EQ(cat.status, 0);
  EXPECT_EQ(cat.out, "<title>Second\tpage</title> NEEDLE");
  EXPECT_EQ(RunOnebook({"cat", book_, "EMPTY.TXT"}).status, 0);

  Outcome missing = RunOnebook({"cat", book_, "NOPE.HTM"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("NOPE.HTM"), std::string::npos);

  Outcome broken = RunOnebook({"cat", book_, "BROKEN.HTM"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("data error"), std::string::npos) << broken.err;
}

TEST_F(OnebookCommand, SearchListsMatchesThenStopsAtADamagedPage) {
  Outcome search = RunOnebook({"search", book_, "  Needle "});
  EXPECT_EQ(search.status, 1);
  EXPECT_EQ(search.out, "1.HTM\t1.HTM\n2.HTM\tSecond\\tpage\n");
  EXPECT_NE(search.err.find("data error"), std::string::npos);
  Outcome blank = RunOnebook({"search", book_, "   "});
  EXPECT_EQ(blank.status, 0);
  EXPECT_EQ(blank.out, "");
}

TEST_F(OnebookCommand, SettingsShowHeldValues) {
  Outcome settings = RunOnebook({"settings", book_});
  EXPECT_EQ(settings.status, 0);
  EXPECT_EQ(settings.out.substr(0, 17), "cSettings\tDATA\t01");
  EXPECT_NE(settings.out.find("cInfo\ttitle\tTab\\there\n"), std::string::npos) << settings.out;
  EXPECT_NE(settings.out.find("cEve\twidth\t640\n"), std::string::npos);
  EXPECT_NE(settings.out.find("PFiles\tUseTOC\t0\n"), std::string::npos);
}

TEST_F(OnebookCommand, MissingBookAndBadUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"list", folder_.path() + "/absent"}, {"toc", folder_.path()}, {"list"}, {"frobnicate", book_}, {}}) {
    Outcome outcome = RunOnebook(args);
    EXPECT_EQ(outcome.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(outcome.err.empty());
  }
}

TEST_F(OnebookCommand, ExtractWritesPagesAndStopsAtDamage) {
  std::string out = folder_.path() + "/out";
  Outcome extract = RunOnebook({"extract", book_, out});
  EXPECT_EQ(extract.status, 1);  // BROKEN.HTM cannot be inflated
  EXPECT_EQ(platform::ReadWholeFile(out + "/BACK/SLASH.HTM"), "x");
  EXPECT_FALSE(std::filesystem::exists(out + "/XSE1.MRVC"));
}

TEST(OnebookBuild, BuildsABookFromASourceFolder) {
  TemporaryFolder folder;
  std::string source = folder.path() + "/src";
  WriteTestFile(source + "/index.htm", "<title>Home</title>Welcome");
  WriteTestFile(source + "/Chapters/One.htm", "<title>One</title>first");
  WriteTestFile(source + "/BOOK.INI", "[cSettings]\nhome=index.htm\n[PFiles]\nUseTOC=1\n");
  WriteTestFile(source + "/contents.txt",
                "# contents\nWelcome = index.htm\nChapters\n    One = chapters/one.htm#top\n");
  WriteTestFile(source + "/logo.bmp", "BM fake bitmap");
  std::string viewer = folder.path() + "/viewer";
  WriteTestFile(viewer, testing::FakeViewer());
  std::string book = folder.path() + "/book";

  Outcome build = RunOnebook({"build", source, "-o", book, "--viewer", viewer});
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(RunOnebook({"list", book}).out, "CHAPTERS/ONE.HTM\nINDEX.HTM\nLOGO.MRVC\nXSE1.MRVC\nXTOC.MRVC\n");
  EXPECT_EQ(RunOnebook({"cat", book, "XSE1.MRVC"}).out, "[cSettings]\r\nhome=index.htm\r\n[PFiles]\r\nUseTOC=1\r\n");
  EXPECT_EQ(RunOnebook({"toc", book}).out, "0\tWelcome\tindex.htm\n0\tChapters\t\n1\tOne\tchapters/one.htm#top\n");
  struct stat info {};
  ASSERT_EQ(stat(book.c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);

  // The same source builds the same bytes.
  std::string again = folder.path() + "/again";
  ASSERT_EQ(RunOnebook({"build", source, "-o", again, "--viewer", viewer}).status, 0);
  EXPECT_EQ(platform::ReadWholeFile(book), platform::ReadWholeFile(again));
}

TEST(OnebookBuild, ReportsSourceMistakesWithoutWritingABook) {
  struct Case {
    const char* file;
    const char* content;
    const char* message_part;
  } cases[] = {
      {"contents.txt", "Missing = nowhere.htm\n", "nowhere.htm"},
      {"data.mrvc", "x", "reserved"},
      {"INDEX.HTM", "duplicate of index.htm in another case", "same entry"},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    std::string source = folder.path() + "/src";
    WriteTestFile(source + "/index.htm", "home");
    WriteTestFile(source + "/" + c.file, c.content);
    std::string viewer = folder.path() + "/viewer";
    WriteTestFile(viewer, testing::FakeViewer());
    Outcome build = RunOnebook({"build", source, "-o", folder.path() + "/book", "--viewer", viewer});
    EXPECT_EQ(build.status, 1) << c.file;
    EXPECT_NE(build.err.find(c.message_part), std::string::npos) << build.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/book"));
  }
}

}  // namespace
}  // namespace onebook
