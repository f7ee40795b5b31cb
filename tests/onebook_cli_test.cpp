// The onebook command, run as a reader or author would run it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "archive/book_image.h"
#include "archive/book_writer.h"
#include "archive/entry_format.h"
#include "contents/contents_tree.h"
#include "platform/file_system.h"
#include "tests/search_index_fixture.h"
#include "tests/support/test_support.h"
#include "tests/zip_fixture.h"
#include "text/ascii.h"

namespace onebook {
namespace {

using testing::TemporaryFolder;
using testing::WriteTestFile;

// How a finished command is handed to the tests: its exit code, or -1 when it did not exit by
// itself, and the whole of both output streams, kept apart.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Makes one shell word of any argument. Inside single quotes only the quote itself is special, so
// it closes the word, adds an escaped quote and opens again: it's becomes 'it'\''s'. Names with
// backslashes, blanks or control bytes thus reach onebook unchanged.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `environment` goes before the command as it stands ("NAME=value").
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& environment = {}) {
  TemporaryFolder scratch;
  // The environment is left unquoted because the shell must read it as an assignment; quoted, it
  // would be taken for the program's name. When it is empty only a leading blank remains, which
  // the shell skips.
  std::string command = environment + " " + Quote(program);
  for (const auto& arg : args) command += " " + Quote(arg);
  // The two streams go to files of their own so that a test can demand that one is empty. Input
  // comes from /dev/null, so a command that reads it meets the end at once and does not wait for a
  // terminal.
  command += " >" + scratch.path() + "/out 2>" + scratch.path() + "/err </dev/null";
  int raw = std::system(command.c_str());
  // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512
  // and WEXITSTATUS turns it back into 2. The files are read while scratch is still alive.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, platform::ReadWholeFile(scratch.path() + "/out"),
          platform::ReadWholeFile(scratch.path() + "/err")};
}

Outcome RunOnebook(const std::vector<std::string>& args, const std::string& environment = {}) {
  return RunProgram(ONEBOOK_TOOL, args, environment);
}

// A run of onebook with what it cost: wall time and peak memory.
struct Measured {
  int status;
  std::string out;
  std::string err;
  // From just before the start of the process until its end was noticed, so starting up is
  // included.
  double seconds;
  // The highest value sampled while it ran, in whole megabytes rounded down: 1535 KB counts as 1.
  long peak_mb;
};

// `address_space_mb`, when not 0, is the most address space onebook may
// take (prlimit --as): past it an allocation fails at once, so a bound is
// held at its peak, not only on the samples taken of it.
Measured RunMeasured(const std::vector<std::string>& args, long address_space_mb = 0) {
  TemporaryFolder scratch;
  std::string out = scratch.path() + "/out", err = scratch.path() + "/err";
  // Shifting by 20 turns megabytes into the bytes prlimit expects: 256 becomes 268435456. The
  // string has a name because argv keeps a pointer into it until the process has started.
  const std::string limit = "--as=" + std::to_string(address_space_mb << 20);
  // Bare pointers into limit, args and literals, all of which outlive the call below. posix_spawnp
  // wants pointers to non-const characters but does not write through them, hence the casts.
  std::vector<char*> argv;
  // prlimit sets the limit on itself and then becomes the program named after "--". The process id
  // therefore stays the same, and the memory sampled below is onebook's own.
  if (address_space_mb != 0)
    for (const char* arg : {"prlimit", limit.c_str(), "--"}) argv.push_back(const_cast<char*>(arg));
  argv.push_back(const_cast<char*>(ONEBOOK_TOOL));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  // The null pointer marks the end of the arguments for posix_spawnp.
  argv.push_back(nullptr);
  // Spawned, not forked: a forked child would start out as large as this
  // test, and its peak would say nothing about onebook.
  posix_spawn_file_actions_t redirect;
  // No shell takes part here, so the redirections are done as file actions, which the child
  // carries out on descriptors 1 and 2 before the program starts.
  posix_spawn_file_actions_init(&redirect);
  posix_spawn_file_actions_addopen(&redirect, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&redirect, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  auto begun = std::chrono::steady_clock::now();
  pid_t child = -1;
  // The variant with p looks a bare name up in PATH, which "prlimit" needs. It returns the error
  // number itself and does not report through errno.
  int spawned = posix_spawnp(&child, argv[0], &redirect, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&redirect);
  // Return before the loop: without a started process child may still be -1, which waitpid takes
  // to mean any child of this test.
  if (spawned != 0) return {-1, "", "cannot start onebook", 0, 0};
  long peak_kb = 0;
  int raw = 0;
  // With WNOHANG waitpid gives 0 while the process runs, and its id once it has ended, when raw
  // holds the status. Sampling has to happen inside the loop, because after that last call the
  // process is gone and its memory can no longer be asked for.
  while (waitpid(child, &raw, WNOHANG) == 0) {
    peak_kb = std::max(peak_kb, testing::PeakMemoryKb(child));
    // Short enough to follow a quick growth of memory, and it adds only some milliseconds to the
    // measured time.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, platform::ReadWholeFile(out), platform::ReadWholeFile(err),
          seconds, peak_kb / 1024};
}

// Under the sanitizers every allocation costs more and is kept a while.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryFactor = 4;
// The sanitizer reserves terabytes of address space for itself.
constexpr bool kAddressSpaceLimits = false;
#else
// Multiplies each case's memory bound: 256 MB stays 256 here and becomes 1024 under the sanitizer.
constexpr long kMemoryFactor = 1;
// Where this is false RunMeasured is given 0 and starts onebook without prlimit, leaving only the
// sampled peak to judge by.
constexpr bool kAddressSpaceLimits = true;
#endif

// The four bytes of a number, lowest first: 258 becomes 02 01 00 00, and -1 becomes four times FF.
// The cast to unsigned makes the shift bring in zeros for negative values too.
std::string Int32(int32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
  return bytes;
}

// A contents stream of `count` records with no text and no data, each the
// only child of the one before when `chain`, else all at the top level.
// Records of `filled` bytes besides hold half of them as text and half as
// data.
std::string BareRecords(int32_t count, bool chain, int32_t filled = 0) {
  // An odd count gives the extra byte to the data: 5 makes 2 bytes of text and 3 of data.
  std::string text(filled / 2, 't'), data(filled - filled / 2, 'd');
  // Text and data each follow their own length. With the child count that the loop below appends,
  // a record has seven numbers of 4 bytes, so 28 bytes besides its text and data; the limit test
  // further down reckons with that 28.
  std::string record = Int32(static_cast<int32_t>(text.size())) + text + Int32(chain ? 1 : 0) + Int32(0) +
                       Int32(0) + Int32(0) + Int32(static_cast<int32_t>(data.size())) + data;
  // The stream opens with the number of records at the top level: a chain has one, and the others
  // hang below it.
  std::string stream = Int32(chain ? 1 : count);
  // Each record ends with the number of its children. For a chain of 3 these are 1, 1 and 0; the
  // last must have 0, or the reader would look for a record after the end of the stream.
  for (int32_t i = 0; i < count; ++i) stream += record + Int32(chain && i + 1 < count ? 1 : 0);
  return stream;
}

// Gives each test a freshly written book whose entries cover the cases the commands must tell
// apart: settings, a page without a title, one with a title to decode, an empty entry, a name with
// a backslash and a damaged page. The order counts: BROKEN.HTM stands after the good pages and
// before Z.HTM, so a command that stops at damage has shown something already but not Z.HTM.
class OnebookCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = folder_.path() + "/book";
    WriteTestFile(book_, testing::Book({
        {"XSE1.MRVC", "[cSettings]\r\nDATA=01\r\n[cInfo]\r\ntitle=  Tab\there \r\n"},
        {"1.HTM", "no title, the word needle"},
        {"2.HTM", "<title>Second\tpage &#8212; &lt;2&gt;</title> NEEDLE"},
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
  // In the order stored, not sorted. The backslash in BACK\SLASH.HTM is doubled because list
  // escapes names, and the damaged entry is listed like the others, as its name is intact.
  EXPECT_EQ(list.out, "XSE1.MRVC\n1.HTM\n2.HTM\nEMPTY.TXT\nBACK\\\\SLASH.HTM\nBROKEN.HTM\nZ.HTM\n");

  // The name is found in any letter case, and the content comes out byte for byte: the tab stays a
  // tab, where search would print it as a backslash and a t.
  Outcome cat = RunOnebook({"cat", book_, "2.htm"});
  EXPECT_EQ(cat.status, 0);
  EXPECT_EQ(cat.out, "<title>Second\tpage &#8212; &lt;2&gt;</title> NEEDLE");
  // An empty entry is still an entry: no output but status 0, as against the 2 for a name the book
  // lacks.
  EXPECT_EQ(RunOnebook({"cat", book_, "EMPTY.TXT"}).status, 0);

  Outcome missing = RunOnebook({"cat", book_, "NOPE.HTM"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("NOPE.HTM"), std::string::npos);

  // The entry exists but cannot be inflated, which is status 1, a failure, and not 2, a wrong
  // name.
  Outcome broken = RunOnebook({"cat", book_, "BROKEN.HTM"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("data error"), std::string::npos) << broken.err;
}

TEST_F(OnebookCommand, SearchListsMatchesThenStopsAtADamagedPage) {
  // The query's outer blanks and its letter case do not count, so it finds both "needle" and
  // "NEEDLE". Z.HTM holds the word as well, but lies behind the damaged page, so it is missing
  // from the output and the status is 1.
  Outcome search = RunOnebook({"search", book_, "  Needle "});
  EXPECT_EQ(search.status, 1);
  // Captions as the search panel shows them: character references decoded;
  // then the words around the hit.
  EXPECT_EQ(search.out, "1.HTM\t1.HTM\tno title, the word needle\n2.HTM\tSecond\\tpage \u2014 <2>\tNEEDLE\n");
  EXPECT_NE(search.err.find("data error"), std::string::npos);
  // --raw: the bytes as stored, two fields, as before.
  Outcome raw = RunOnebook({"search", "--raw", book_, "  Needle "});
  EXPECT_EQ(raw.status, 1);
  EXPECT_EQ(raw.out, "1.HTM\t1.HTM\n2.HTM\tSecond\\tpage \u2014 <2>\n");
  // Tags are found only in the stored bytes: with --raw the query meets the title tag of 2.HTM,
  // while the search of the text shown to a reader, on the next line, finds nothing.
  EXPECT_EQ(RunOnebook({"search", "--raw", book_, "<TITLE>"}).out, "2.HTM\tSecond\\tpage \u2014 <2>\n");
  EXPECT_EQ(RunOnebook({"search", book_, "<TITLE>"}).out, "");
  // A query of blanks is no error and matches nothing. Status 0 also shows that the search did not
  // get as far as the damaged page.
  Outcome blank = RunOnebook({"search", book_, "   "});
  EXPECT_EQ(blank.status, 0);
  EXPECT_EQ(blank.out, "");
}

TEST_F(OnebookCommand, SettingsShowHeldValues) {
  Outcome settings = RunOnebook({"settings", book_});
  EXPECT_EQ(settings.status, 0);
  // The first 17 characters are the whole first line up to its value: 9 for the section, 4 for the
  // key, 2 for the value and two tabs.
  EXPECT_EQ(settings.out.substr(0, 17), "cSettings\tDATA\t01");
  // The value was written with blanks around it and a tab inside: the blanks are gone and the tab
  // is escaped, so a line still has exactly two real tabs.
  EXPECT_NE(settings.out.find("cInfo\ttitle\tTab\\there\n"), std::string::npos) << settings.out;
  // Neither this key nor UseTOC stands in the book's settings entry, so both lines show values
  // that hold when a book says nothing.
  EXPECT_NE(settings.out.find("cEve\twidth\t640\n"), std::string::npos);
  EXPECT_NE(settings.out.find("PFiles\tUseTOC\t0\n"), std::string::npos);
}

// Every command's exit status, and what it says, for the cases a user meets
// first: asking for help or the version, a mistyped command, and a file that
// is no book at all.
TEST_F(OnebookCommand, ExitStatusAndFirstWords) {
  const std::string text = folder_.path() + "/notes.txt";
  WriteTestFile(text, "plain text, no book\n");
  const std::string empty = folder_.path() + "/empty";
  WriteTestFile(empty, "");
  // absent and dir are only names: nothing creates them here, and the test ends by checking that
  // extract did not make dir.
  const std::string absent = folder_.path() + "/absent";
  const std::string dir = folder_.path() + "/dir";
  const std::string empty_source = folder_.path() + "/empty-source";
  std::filesystem::create_directory(empty_source);
  // The failing build needs a viewer that works, so that its message is about the empty source and
  // not about the viewer.
  const std::string viewer = folder_.path() + "/viewer";
  WriteTestFile(viewer, testing::FakeViewer());
  const std::string new_book = folder_.path() + "/new-book";
  // Three statuses are told apart: 0 for help and version, 2 for a command line that is wrong or
  // an entry that is absent, and 1 for a file that cannot be read as a book or a build that fails.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_part;  // "" when standard output must stay empty
    std::string err;       // the whole of standard error; "*" for anything not empty
  } cases[] = {
      {{"--version"}, 0, "onebook " ONEBOOK_VERSION "\n", ""},
      {{"help"}, 0, "usage: onebook build SRC -o BOOK", ""},
      {{"--help"}, 0, "2 bad usage or an absent\nentry", ""},
      {{"-h"}, 0, "  extract   write the book's files into DIR", ""},
      {{"build", "--help"}, 0, "--viewer FILE", ""},
      {{"cat", "-h"}, 0, "usage: onebook cat BOOK NAME\n", ""},
      {{"help", "toc"}, 0, "usage: onebook toc BOOK\n", ""},
      {{}, 2, "", "*"},
      {{"frobnicate", book_}, 2, "", "*"},
      {{"help", "frobnicate"}, 2, "", "*"},
      {{"--version", "now"}, 2, "", "*"},
      {{"list"}, 2, "", "*"},
      {{"cat", book_, "NOPE.HTM"}, 2, "", "*"},
      {{"list", text}, 1, "", "onebook: " + text + ": no book in this file\n"},
      {{"cat", text, "X"}, 1, "", "onebook: " + text + ": no book in this file\n"},
      {{"toc", empty}, 1, "", "onebook: " + empty + ": no book in this file\n"},
      {{"search", text, "plain"}, 1, "", "onebook: " + text + ": no book in this file\n"},
      {{"settings", text}, 1, "", "onebook: " + text + ": no book in this file\n"},
      {{"extract", text, dir}, 1, "", "onebook: " + text + ": no book in this file\n"},
      {{"list", ONEBOOK_TOOL}, 1, "", std::string("onebook: ") + ONEBOOK_TOOL + ": no book in this file\n"},
      {{"list", absent}, 1, "", "onebook: " + absent + ": No such file or directory\n"},
      {{"extract", absent, dir}, 1, "", "onebook: " + absent + ": No such file or directory\n"},
      {{"toc", folder_.path()}, 1, "", "onebook: " + folder_.path() + ": not a regular file\n"},
      {{"build", empty_source, "-o", new_book, "--viewer", viewer},
       1,
       "",
       "onebook: \"" + empty_source + "\" holds nothing to put in a book\n"},
  };
  for (const Case& c : cases) {
    // The command line as a user would type it, shown with a failure so that the case can be
    // recognised.
    std::string shown = "onebook";
    for (const auto& arg : c.args) shown += " " + arg;
    Outcome outcome = RunOnebook(c.args);
    EXPECT_EQ(outcome.status, c.status) << shown;
    // A case without expected output demands that nothing at all is printed; otherwise the part
    // only has to occur somewhere, since help texts are long.
    if (c.out_part.empty())
      EXPECT_EQ(outcome.out, "") << shown;
    else
      EXPECT_NE(outcome.out.find(c.out_part), std::string::npos) << shown << "\n" << outcome.out;
    // The asterisk is for messages whose wording is left open: something must be said, but not
    // what.
    if (c.err == "*")
      EXPECT_NE(outcome.err, "") << shown;
    else
      EXPECT_EQ(outcome.err, c.err) << shown;
  }
  EXPECT_FALSE(std::filesystem::exists(dir));  // nothing made for a file that holds no book
  EXPECT_FALSE(std::filesystem::exists(new_book));
}

TEST_F(OnebookCommand, ExtractWritesPagesAndStopsAtDamage) {
  std::string out = folder_.path() + "/out";
  Outcome extract = RunOnebook({"extract", book_, out});
  EXPECT_EQ(extract.status, 1);  // BROKEN.HTM cannot be inflated
  // The backslash in the stored name separates folders on disk, so BACK\SLASH.HTM is written as
  // SLASH.HTM inside BACK. It stands before the damaged page and is therefore there in spite of
  // status 1.
  EXPECT_EQ(platform::ReadWholeFile(out + "/BACK/SLASH.HTM"), "x");
  // The settings entry belongs to the book's own workings and is not written out as a page.
  EXPECT_FALSE(std::filesystem::exists(out + "/XSE1.MRVC"));
}

// Builds `source` around a stand-in viewer into folder/book.
Outcome Build(const TemporaryFolder& folder, const std::string& source, std::vector<std::string> more = {},
              const std::string& environment = {}) {
  std::string viewer = folder.path() + "/viewer";
  // Written anew for each call, so repeated builds in one folder start from the same viewer bytes
  // and may be compared byte by byte.
  WriteTestFile(viewer, testing::FakeViewer());
  std::vector<std::string> args = {"build", source, "-o", folder.path() + "/book", "--viewer", viewer};
  // The extra options come after the fixed ones.
  args.insert(args.end(), more.begin(), more.end());
  return RunOnebook(args, environment);
}

TEST_F(OnebookCommand, NamesInMessagesAreEscapedAsListEscapesThem) {
  // A name made of terminal commands: printed as it is, it would change the window's title and
  // clear the screen.
  Outcome missing = RunOnebook({"cat", book_, "\x1b]0;title\x07\x1b[2J"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("\"\\x1B]0;title\\x07\\x1B[2J\""), std::string::npos) << missing.err;
  // No raw escape byte may be left anywhere in the message, not only in the quoted name.
  EXPECT_EQ(missing.err.find('\x1b'), std::string::npos);
  // The same controls in their UTF-8 C1 form (CSI, OSC, ST), which a UTF-8
  // terminal obeys just as well.
  missing = RunOnebook({"cat", book_, "\xC2\x9D" "0;title\xC2\x9C\xC2\x9B" "2J"});
  // Both bytes of each control are escaped. The query's literal is split after \x9D and \x9B
  // because a hexadecimal escape in C++ takes in every hexadecimal digit that follows, here the 0
  // and the 2.
  EXPECT_NE(missing.err.find("\"\\xC2\\x9D0;title\\xC2\\x9C\\xC2\\x9B2J\""), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find("\xC2\x9B"), std::string::npos);
}

// Books whose names once made `extract` write outside its folder, or give
// up at the first name too long for the file system: it writes what `list`
// names, inside DIR, reports the rest and says so in its exit status.
TEST(OnebookExtract, HostileNamesAreReportedAndTheRestWritten) {
  using namespace std::string_literals;
  // 304 bytes with the extension, more than the 255 that the usual Linux file systems allow for
  // one name.
  const std::string too_long = std::string(300, 'L') + ".HTM";
  // The names holding a NUL carry the suffix s, which takes the literal's full length; made from a
  // plain character pointer they would end at the first NUL.
  struct Case {
    const char* what;
    std::string book;
    std::vector<std::string> written;  // below DIR
    const char* message;
  } cases[] = {
      {"pieces cut short at a NUL", testing::Book({{"..\0X/..\0X/.BASH_PROFILE"s, "evil"}, {"A.HTM", "a"}}),
       {"A.HTM"},
       "onebook: passed over \"..\\x00X/..\\x00X/.BASH_PROFILE\": a name holding a NUL byte is no entry name\n"},
      {"a name too long, then more", testing::Book({{too_long, "x"}, {"A.HTM", "a"}, {"Z.HTM", "z"}}),
       {"A.HTM", "Z.HTM"},
       "the file system takes no name this long\n"},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    // The target lies three folders deep, so that a name climbing two levels would still land
    // inside the temporary folder, where the walk below can find it.
    std::string book = folder.path() + "/book", out = folder.path() + "/a/b/out";
    WriteTestFile(book, c.book);
    // Only the parents are made; the folder out is left to extract.
    std::filesystem::create_directories(folder.path() + "/a/b");
    Outcome extract = RunOnebook({"extract", book, out});
    EXPECT_EQ(extract.status, 1) << c.what;
    EXPECT_NE(extract.err.find(c.message), std::string::npos) << c.what << ": " << extract.err;
    std::vector<std::string> found;
    // Walks the whole temporary folder, not just out, and leaves aside only the book itself. Paths
    // are taken relative to out, so a stray file would show up with leading ".." parts and spoil
    // the comparison.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
      if (entry.is_regular_file() && entry.path() != book)
        found.push_back(std::filesystem::relative(entry.path(), out).string());
    // A directory walk has no fixed order, and the expected names are sorted.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.written) << c.what;
  }
  // `list` names what extraction writes, and says what it passed over.
  TemporaryFolder folder;
  WriteTestFile(folder.path() + "/book", testing::Book({{"..\0X/.BASHRC"s, "evil"}, {"A.HTM", "a"}}));
  Outcome list = RunOnebook({"list", folder.path() + "/book"});
  // Status 1 tells that something was passed over, even though the other name was listed as usual.
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.out, "A.HTM\n");
  EXPECT_EQ(list.err, "onebook: passed over \"..\\x00X/.BASHRC\": a name holding a NUL byte is no entry name\n");
}

TEST_F(OnebookCommand, ExtractLeavesWhatIsInTheFolderAndSaysSo) {
  std::string out = folder_.path() + "/out";
  // A file already in the target folder under the name of one of the book's pages.
  WriteTestFile(out + "/2.HTM", "mine");
  Outcome extract = RunOnebook({"extract", book_, out});
  EXPECT_EQ(extract.status, 1);
  // The message is what shows the refusal, since the damaged page would give status 1 anyway. The
  // file keeps its content, and the pages around it are still written.
  EXPECT_NE(extract.err.find("refused \"2.HTM\": something of its name is already in"), std::string::npos)
      << extract.err;
  EXPECT_EQ(platform::ReadWholeFile(out + "/2.HTM"), "mine");
  EXPECT_EQ(platform::ReadWholeFile(out + "/1.HTM"), "no title, the word needle");
}

// Books made to exhaust the reader: each costs what its limit allows, no
// more, and says what it ran into.
TEST(OnebookLimits, HostileBooksAreRefusedOrReadWithinBounds) {
  TemporaryFolder folder;
  // One more than allowed, the smallest number that must be refused; max_nodes below is the
  // largest that must still be read.
  const int32_t too_many_nodes = static_cast<int32_t>(contents::kMaxContentsNodes) + 1;
  const int32_t max_nodes = static_cast<int32_t>(contents::kMaxContentsNodes);
  // The most a node may hold when as many as may be are read from a stream
  // as large as is read: the costliest contents a book can have.
  const int32_t largest_record = static_cast<int32_t>(contents::kMaxContentsStreamBytes / max_nodes) - 28 - 1;
  const std::string too_large = contents::ContentsTooLargeMessage();
  // The records fall short of the stream limit, so resize fills up with zero bytes to one byte
  // past it. The case expects no line of output: the size alone has the stream refused, before any
  // record is used.
  std::string past_the_limit = BareRecords(max_nodes, false, largest_record);
  past_the_limit.resize(contents::kMaxContentsStreamBytes + 1);
  std::string settings_keys = "[cSettings]\r\n";
  // Twice the 10000 keys that the expected message names as the limit.
  for (int i = 0; i < 20000; ++i) settings_keys += "key" + std::to_string(i) + "=value\r\n";
  // 16 MiB with the word at the very end, so the page has to be read through to find it.
  std::string big_page(16 << 20, 'a');
  big_page += "needle";
  std::string repeated = testing::Book({{"BIG.HTM", big_page}});
  // Ten thousand more start markers naming the same entry. Reading the page once for each would
  // mean about 156 GiB; the case expects one result line and a peak below 150 MB.
  for (int i = 0; i < 10000; ++i) repeated += "#1!#BIG.HTM\xb6";
  std::string markers = testing::FakeViewer();
  // The comparison is <=, so the loop adds one marker more than the limit.
  for (size_t i = 0; i <= archive::EntryIndex::kMaxMarkers; ++i) markers += "#1!#A\xb6";
  // Expectations for one run. out_lines is an exact count of lines, and peak_mb is the bound
  // before kMemoryFactor is applied. The flat and deep contents expect both status 1 and a full
  // set of lines: the nodes up to the limit are printed, and then the error is reported.
  struct Case {
    const char* what;
    std::string book;
    std::vector<std::string> args;  // after the command, the book's path is added
    int status;
    const char* message;
    size_t out_lines;
    long peak_mb;
    long address_space_mb = 0;  // see RunMeasured
  } cases[] = {
      {"flat contents", testing::Book({{"XTOC.MRVC", BareRecords(too_many_nodes, false)}}), {"toc"}, 1,
       too_large.c_str(), contents::kMaxContentsNodes, 256, 256},
      {"deep contents", testing::Book({{"XTOC.MRVC", BareRecords(too_many_nodes, true)}}), {"toc"}, 1,
       too_large.c_str(), contents::kMaxContentsNodes, 256, 256},
      {"costliest contents", testing::Book({{"XTOC.MRVC", BareRecords(max_nodes, false, largest_record)}}),
       {"toc"}, 0, "", contents::kMaxContentsNodes, 256, 256},
      {"contents past the stream limit", testing::Book({{"XTOC.MRVC", past_the_limit}}), {"toc"}, 1,
       too_large.c_str(), 0, 256, 256},
      {"settings keys", testing::Book({{"XSE1.MRVC", settings_keys}}), {"settings"}, 1,
       "The settings hold more than 10000 keys.", 0, 100},
      {"repeated start marker", repeated, {"search", "NEEDLE"}, 0, "", 1, 150},
      {"too many markers", markers, {"list"}, 1, "more than 1048576 archive markers", 0, 150},
  };
  for (const Case& c : cases) {
    std::string path = folder.path() + "/book";
    WriteTestFile(path, c.book);
    // The book's path goes between the command and its other arguments: {"search", "NEEDLE"}
    // becomes search, path, NEEDLE.
    std::vector<std::string> args = {c.args[0], path};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    Measured run = RunMeasured(args, kAddressSpaceLimits ? c.address_space_mb : 0);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    // An empty message is found in any text, so cases that succeed do not restrict the error
    // output here.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(static_cast<size_t>(std::count(run.out.begin(), run.out.end(), '\n')), c.out_lines) << c.what;
    EXPECT_LT(run.peak_mb, c.peak_mb * kMemoryFactor) << c.what;
    // A wide guard against work that grows out of proportion, not a measure of speed.
    EXPECT_LT(run.seconds, 60) << c.what;
    std::cerr << c.what << ": " << run.seconds << " s, " << run.peak_mb << " MB\n";
  }
}

// Books whose search index is forged to exhaust the search: each is
// searched as the same book without an index is, within 1.5 GB of address
// space (but under AddressSanitizer, which reserves far more for itself).
TEST(OnebookLimits, HostileSearchIndexesAreSearchedAsWithoutThem) {
  TemporaryFolder folder;
  const std::string plain = folder.path() + "/plain", book = folder.path() + "/book";
  // The pages are the same in both books, so the output of the plain one is the right answer for
  // the other.
  const std::string pages = testing::Book({{"A.HTM", "<title>A</title>alpha needle"}, {"B.HTM", "beta a"}});
  WriteTestFile(plain, pages);
  const struct {
    const char* what;
    // A function rather than the bytes, so that an index of this size is made only when its case
    // runs and is released before the next one is made.
    std::function<std::string()> index;
    const char* query;
  } cases[] = {
      {"100 million empty words", [] { return testing::EmptyWordsIndex(100'000'000); }, "needle"},
      {"28 million page records", [] { return testing::ManyPagesIndex(28'000'000); }, "needle"},
      {"words that lack one group of ten million", [] { return testing::GroupsWithoutIndex(10'000'000, 1'000'000, false); },
       "a"},
  };
  for (const auto& c : cases) {
    WriteTestFile(book, pages + testing::RawEntry(archive::kSearchIndexEntry,
                                                  archive::StoredPayload(c.index(), archive::kSearchIndexEntry)));
    // The time is a guard against a search that would not end, far above
    // what one takes.
    std::vector<std::string> args = {"120", "prlimit"};
#if !defined(__SANITIZE_ADDRESS__)
    // 1.5 times 2 to the 30th bytes, the 1.5 GB named above.
    args.push_back("--as=1610612736");
#endif
    // The command reads as timeout, prlimit, onebook. Each passes on the exit status, and a run
    // that timeout has to end gives 124, which fails the check for 0 below.
    args.insert(args.end(), {ONEBOOK_TOOL, "search", book, c.query});
    Outcome run = RunProgram("timeout", args);
    Outcome expected = RunOnebook({"search", plain, c.query});
    // The comparison means something only if the search without an index worked.
    ASSERT_EQ(expected.status, 0);
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, expected.out) << c.what;
    // The forged index is not even mentioned: to the user the search looks like any other.
    EXPECT_EQ(run.err, "") << c.what;
  }
}

TEST(OnebookBuild, BuildsABookFromASourceFolder) {
  TemporaryFolder folder;
  std::string source = folder.path() + "/src";
  // Names in different letter cases on purpose: entries are stored in capitals, and the contents
  // below refer to Chapters/One.htm in small letters.
  WriteTestFile(source + "/index.htm", "<title>Home</title>Welcome");
  WriteTestFile(source + "/Chapters/One.htm", "<title>One</title>first");
  // Recognised in capitals too; it becomes the entry XSE1.MRVC, with its line ends turned into
  // carriage return and line feed.
  WriteTestFile(source + "/BOOK.INI", "[cSettings]\nhome=index.htm\n[PFiles]\nUseTOC=1\n");
  // Four blanks put a line one level deeper. %4F is the letter O, so the last line names the same
  // page as the one before, once with a fragment and once with a query.
  WriteTestFile(source + "/contents.txt",
                "# contents\nWelcome = index.htm\nChapters\n    One = chapters/one.htm#top\n"
                "    Again = chapters/%4Fne.htm?v1\n");  // found as the viewer finds it
  WriteTestFile(source + "/logo.bmp", "BM fake bitmap");
  std::string viewer = folder.path() + "/viewer";
  WriteTestFile(viewer, testing::FakeViewer());
  std::string book = folder.path() + "/book";

  Outcome build = RunOnebook({"build", source, "-o", book, "--viewer", viewer});
  ASSERT_EQ(build.status, 0) << build.err;
  // The settings, contents and logo appear under entry names of their own instead of their file
  // names, and the list is sorted. There is no XIDX.MRVC, since next to so small a viewer the
  // index would take more than its tenth of the book.
  EXPECT_EQ(RunOnebook({"list", book}).out, "CHAPTERS/ONE.HTM\nINDEX.HTM\nLOGO.MRVC\nXSE1.MRVC\nXTOC.MRVC\n");
  EXPECT_EQ(RunOnebook({"cat", book, "XSE1.MRVC"}).out, "[cSettings]\r\nhome=index.htm\r\n[PFiles]\r\nUseTOC=1\r\n");
  // Level, title and target, divided by tabs. The target stays as the author wrote it, escapes and
  // fragment included, and a heading without a page ends in an empty field.
  EXPECT_EQ(RunOnebook({"toc", book}).out, "0\tWelcome\tindex.htm\n0\tChapters\t\n1\tOne\tchapters/one.htm#top\n"
            "1\tAgain\tchapters/%4Fne.htm?v1\n");
  struct stat info {};
  ASSERT_EQ(stat(book.c_str(), &info), 0);
  // The book starts with the viewer's bytes and is meant to be run, so its owner must be allowed
  // to execute it.
  EXPECT_TRUE(info.st_mode & S_IXUSR);

  // The same source builds the same bytes.
  std::string again = folder.path() + "/again";
  ASSERT_EQ(RunOnebook({"build", source, "-o", again, "--viewer", viewer}).status, 0);
  // Nothing that changes from run to run, such as the time or the order in which a folder is read,
  // may find its way into the book.
  EXPECT_EQ(platform::ReadWholeFile(book), platform::ReadWholeFile(again));
}

// With a viewer of realistic size the index fits in its tenth of the book;
// --no-index leaves it out. Both books answer a search alike.
TEST(OnebookBuild, AddsTheSearchIndexUnlessToldNot) {
  TemporaryFolder folder;
  std::string source = folder.path() + "/src";
  WriteTestFile(source + "/index.htm", "<title>Home</title>Welcome, reader");
  WriteTestFile(source + "/a/two.htm", "<TITLE>Two</TITLE>a second page for the reader");
  WriteTestFile(source + "/notes.txt", "notes");
  std::string viewer = folder.path() + "/viewer";
  // The 64 KiB of padding make the book large enough for the index to stay within its share.
  WriteTestFile(viewer, testing::FakeViewer() + std::string(64 << 10, 'v'));
  std::string with = folder.path() + "/with", without = folder.path() + "/without";
  ASSERT_EQ(RunOnebook({"build", source, "-o", with, "--viewer", viewer}).status, 0);
  ASSERT_EQ(RunOnebook({"build", source, "-o", without, "--viewer", viewer, "--no-index"}).status, 0);
  EXPECT_EQ(RunOnebook({"list", with}).out, "A/TWO.HTM\nINDEX.HTM\nNOTES.TXT\nXIDX.MRVC\n");
  EXPECT_EQ(RunOnebook({"list", without}).out, "A/TWO.HTM\nINDEX.HTM\nNOTES.TXT\n");
  // A word in another letter case, a query with punctuation and a blank, a plain text entry, a
  // phrase of two words and a word that no page holds: on all of them the index must change
  // nothing in the output.
  for (const char* query : {"READER", "r, r", "notes", "page for", "absent"})
    EXPECT_EQ(RunOnebook({"search", with, query}).out, RunOnebook({"search", without, query}).out) << query;
  EXPECT_EQ(RunOnebook({"search", with, "reader"}).out,
            "A/TWO.HTM\tTwo\ta second page for the reader\nINDEX.HTM\tHome\tWelcome, reader\n");
  // Title hits first.
  EXPECT_EQ(RunOnebook({"search", with, "E"}).out,
            "INDEX.HTM\tHome\tWelcome, reader\nA/TWO.HTM\tTwo\ta second page for the reader\nNOTES.TXT\tNOTES.TXT\tnotes\n");
}

// Without --viewer a book carries the viewer installed with onebook: in its
// installed place relative to onebook, else beside it; never one found
// anywhere else.
TEST(OnebookBuild, FindsItsViewerFromItsOwnPlace) {
  TemporaryFolder folder;
  const std::string bin = folder.path() + "/bin";
  std::filesystem::create_directory(bin);
  // The tool is copied because it looks for the viewer from the place it is run from; run where it
  // was built, it might find one there.
  std::filesystem::copy_file(ONEBOOK_TOOL, bin + "/onebook");
  WriteTestFile(folder.path() + "/src/index.htm", "page");
  const std::string book = folder.path() + "/book";
  // Run three times over the same output path while viewers are added in between, so each call
  // shows which viewer is chosen at that stage.
  auto build = [&] { return RunProgram(bin + "/onebook", {"build", folder.path() + "/src", "-o", book}); };

  Outcome none = build();
  EXPECT_EQ(none.status, 1);
  // With no viewer in either place the build fails and names the option that helps.
  EXPECT_NE(none.err.find("--viewer FILE"), std::string::npos) << none.err;

  // The tail marks which viewer was taken, as the book begins with the whole of it.
  const std::string beside = testing::FakeViewer() + "beside";
  WriteTestFile(bin + "/onebook-viewer", beside);
  ASSERT_EQ(build().status, 0);
  EXPECT_TRUE(platform::ReadWholeFile(book).starts_with(beside));

  const std::string installed = testing::FakeViewer() + "installed";
  // Now both viewers exist, and the installed one must win. ONEBOOK_VIEWER_FROM_BIN is the path
  // from bin to the installed place, joined to the literals around it.
  WriteTestFile(bin + "/" ONEBOOK_VIEWER_FROM_BIN "/onebook-viewer", installed);
  ASSERT_EQ(build().status, 0);
  EXPECT_TRUE(platform::ReadWholeFile(book).starts_with(installed));
}

TEST(OnebookBuild, ReportsSourceMistakesWithoutWritingABook) {
  // Each case adds one file to a source that would build without it, so the refusal can come from
  // that file alone.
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
    // The last case needs a file system that tells letter cases apart: INDEX.HTM must lie beside
    // index.htm, and both would be stored under the same name.
    WriteTestFile(source + "/" + c.file, c.content);
    Outcome build = Build(folder, source);
    EXPECT_EQ(build.status, 1) << c.file;
    EXPECT_NE(build.err.find(c.message_part), std::string::npos) << build.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/book"));
  }
}

TEST(OnebookBuild, TakesAnHtmlHelpProjectOrAnEpub) {
  TemporaryFolder folder;
  // Names its contents and keyword files, and lists only a.htm. The page b.htm is reached through
  // those files and a link, and the checks below expect it in the book too.
  WriteTestFile(folder.path() + "/help/Help.HHP",
                "[OPTIONS]\r\nContents file=help.hhc\r\nIndex file=help.hhk\r\nTitle=Help\r\n[FILES]\r\n"
                "pages\\a.htm\r\n");
  // A nested list makes a subkeyword. Within one object the first Name is the keyword and each
  // later one titles the Local after it, so the middle object stands for two topics, One and Two.
  WriteTestFile(folder.path() + "/help/help.hhk",
                "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Beta\">"
                "<param name=\"Local\" value=\"pages\\b.htm\"></OBJECT><UL><LI><OBJECT type=\"text/sitemap\">"
                "<param name=\"Name\" value=\"\u0416\u0443\u043a\"><param name=\"Name\" value=\"One\">"
                "<param name=\"Local\" value=\"pages\\a.htm\"><param name=\"Name\" value=\"Two\">"
                "<param name=\"Local\" value=\"pages\\b.htm#x\"></OBJECT></UL>"
                "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"alpha\">"
                "<param name=\"Local\" value=\"pages\\a.htm\"></OBJECT></UL>");
  WriteTestFile(folder.path() + "/help/help.hhc",
                "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A\">"
                "<param name=\"Local\" value=\"pages\\a.htm\"></OBJECT><UL><LI><OBJECT type=\"text/sitemap\">"
                "<param name=\"Name\" value=\"B\"><param name=\"Local\" value=\"pages\\b.htm#x\"></OBJECT>"
                "</UL></UL>");
  WriteTestFile(folder.path() + "/help/pages/a.htm", "<a href=b.htm>b</a>");
  WriteTestFile(folder.path() + "/help/pages/b.htm", "b");
  Outcome build = Build(folder, folder.path() + "/help/Help.HHP");
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.err, "");
  std::string book = folder.path() + "/book";
  // Nested lists have become levels and backslashes slashes. The last line was not in the project:
  // it leads to a page of keywords that the build makes itself.
  EXPECT_EQ(RunOnebook({"toc", book}).out,
            "0\tA\tpages/a.htm\n1\tB\tpages/b.htm#x\n0\tIndex\tkeyword-index.htm\n");
  EXPECT_EQ(RunOnebook({"list", book}).out,
            "KEYWORD-INDEX.HTM\nPAGES/A.HTM\nPAGES/B.HTM\nXKEY.MRVC\nXSE1.MRVC\nXTOC.MRVC\n");
  // The project's keywords, narrowed by a prefix in any letter case; one
  // line per topic.
  EXPECT_EQ(RunOnebook({"index", book}).out,
            "alpha\tpages/a.htm\t\nBeta\tpages/b.htm\t\n"
            "Beta, \u0416\u0443\u043a\tpages/a.htm\tOne\nBeta, \u0416\u0443\u043a\tpages/b.htm#x\tTwo\n");
  // The prefix is held against the subkeyword's own name, not the line shown, which begins with
  // "Beta". Its letters are Cyrillic and in the other case, so ignoring case must work beyond
  // ASCII.
  EXPECT_EQ(RunOnebook({"index", book, "\u0436\u0423"}).out,
            "Beta, \u0416\u0443\u043a\tpages/a.htm\tOne\nBeta, \u0416\u0443\u043a\tpages/b.htm#x\tTwo\n");
  EXPECT_EQ(RunOnebook({"index", book, "gamma"}).out, "");
  EXPECT_EQ(RunOnebook({"index"}).status, 2);

  // The contents come from the page marked "nav", whose list is left unclosed. The one link in
  // t/c.xhtml leads to a page that is not in the archive.
  WriteTestFile(folder.path() + "/book.epub",
                testing::ZipBytes({
                    {.name = "mimetype", .content = "application/epub+zip", .deflate = false},
                    {.name = "META-INF/container.xml", .content = "<rootfile full-path=\"book.opf\"/>"},
                    {.name = "book.opf",
                     .content = "<dc:title>E</dc:title><item id=\"n\" href=\"nav.xhtml\" properties=\"nav\"/>"},
                    {.name = "nav.xhtml", .content = "<nav epub:type=\"toc\"><ol><li><a href=\"t/c.xhtml\">C</a>"},
                    {.name = "t/c.xhtml", .content = "<a href=\"missing.xhtml\">gone</a>"},
                }));
  // Kept now because the next build writes to the same path; the last check compares against it to
  // show that the book was replaced.
  std::string first = platform::ReadWholeFile(book);
  build = Build(folder, folder.path() + "/book.epub");
  ASSERT_EQ(build.status, 0) << build.err;
  // A broken link is reported but does not stop the build.
  EXPECT_EQ(build.err, "t/c.xhtml: broken link to missing.xhtml\n1 broken link to 1 file\n");
  EXPECT_EQ(RunOnebook({"toc", book}).out, "0\tC\tt/c.xhtml\n");
  // Only the pages and the entries made for the book: the mimetype, the container file and
  // book.opf stay out.
  EXPECT_EQ(RunOnebook({"list", book}).out, "NAV.XHTML\nT/C.XHTML\nXSE1.MRVC\nXTOC.MRVC\n");
  // Without keywords of its own, the pages' titles (or names).
  EXPECT_EQ(RunOnebook({"index", book}).out, "NAV.XHTML\tNAV.XHTML\t\nT/C.XHTML\tT/C.XHTML\t\n");
  std::string epub_book = platform::ReadWholeFile(book);
  ASSERT_EQ(Build(folder, folder.path() + "/book.epub").status, 0);
  // An EPUB, too, gives the same bytes each time it is built.
  EXPECT_EQ(platform::ReadWholeFile(book), epub_book);
  EXPECT_NE(first, epub_book);
}

// Names holding the byte 0xB6 (in the UTF-8 of "ö", "ж", "¶"), from a
// folder and from an EPUB: built, linked to, listed, read and extracted
// under their own names.
TEST(OnebookBuild, NamesHoldingTheByteB6BuildAndExtract) {
  // The byte also ends a name in the archive's markers, as in the books forged above, so a name
  // that contains it must not be cut there: "sch", C3, B6, "n.htm" has to survive whole.
  const std::string schoen = "sch\xC3\xB6n.htm", journal = "\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.htm";
  TemporaryFolder folder;
  std::string source = folder.path() + "/src";
  // One link holds the raw bytes and the other the same kind of name percent-encoded; both must
  // lead to their files.
  WriteTestFile(source + "/index.htm", "<a href=\"" + schoen + "\">1</a> <a href=\"%D0%B6%D1%83%D1%80%D0%BD%D0%B0%D0%BB.htm\">2</a>");
  WriteTestFile(source + "/" + schoen, "sch\xC3\xB6n");
  WriteTestFile(source + "/" + journal, "journal");
  WriteTestFile(source + "/contents.txt", "One = " + schoen + "\n");
  Outcome build = Build(folder, source);
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.err, "");  // no broken link
  std::string book = folder.path() + "/book";
  // Only ASCII letters are turned into capitals, and bytes above 7F stay as they are. Sorting goes
  // by bytes, so the name starting with D0 comes after XTOC.MRVC.
  EXPECT_EQ(RunOnebook({"list", book}).out, "INDEX.HTM\nSCH\xC3\xB6N.HTM\nXTOC.MRVC\n" +
                                                 text::UpperCaseAscii(journal) + "\n");
  EXPECT_EQ(RunOnebook({"cat", book, schoen}).out, "sch\xC3\xB6n");
  EXPECT_EQ(RunOnebook({"toc", book}).out, "0\tOne\t" + schoen + "\n");
  Outcome extract = RunOnebook({"extract", book, folder.path() + "/out"});
  EXPECT_EQ(extract.status, 0) << extract.err;
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/out/SCH\xC3\xB6N.HTM"), "sch\xC3\xB6n");
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/out/" + text::UpperCaseAscii(journal)), "journal");

  WriteTestFile(folder.path() + "/book.epub",
                testing::ZipBytes({
                    {.name = "mimetype", .content = "application/epub+zip", .deflate = false},
                    {.name = "META-INF/container.xml", .content = "<rootfile full-path=\"book.opf\"/>"},
                    {.name = "book.opf", .content = "<item id=\"c\" href=\"" + journal + "\"/><itemref idref=\"c\"/>"},
                    {.name = journal, .content = "<a href=\"" + schoen + "\">x</a>"},
                    {.name = schoen, .content = "page"},
                }));
  build = Build(folder, folder.path() + "/book.epub");
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.err, "");
  // This page is not named in book.opf, only linked to, and is in the book all the same.
  EXPECT_EQ(RunOnebook({"cat", book, schoen}).out, "page");
  EXPECT_NE(RunOnebook({"cat", book, journal}).out.find(schoen), std::string::npos);
}

TEST(OnebookBuild, ReportsBrokenLinksAndStrictWritesNothing) {
  TemporaryFolder folder;
  std::string source = folder.path() + "/src";
  // "Other.HTM#top" finds other.htm, as letter case and fragment do not count. The two links to
  // start.htm differ only in their fragments and are reported once.
  WriteTestFile(source + "/index.htm",
                "<a href=\"Other.HTM#top\">fine</a> <img src=\"pics/gone.png\"> <a href=\"start.htm#a\">s</a>"
                "<a href=\"start.htm#b\">s</a>");
  // A target that begins with # names no file, so this one is not checked.
  WriteTestFile(source + "/other.htm", "<a href=\"#DO#EXIT#\">close</a>");
  // The home page in the settings is checked like a link and reported under the name book.ini.
  WriteTestFile(source + "/book.ini", "[cSettings]\nhome=start.htm\n");
  // One line for each page and file it misses, whatever the places in it.
  const std::string report =
      "index.htm: broken link to pics/gone.png\nindex.htm: broken link to start.htm\n"
      "book.ini: broken link to start.htm\n3 broken links to 2 files\n";

  Outcome build = Build(folder, source);
  EXPECT_EQ(build.status, 0);
  EXPECT_EQ(build.err, report);
  // The book as built without --strict, to show below that the strict run leaves the earlier file
  // untouched.
  std::string written = platform::ReadWholeFile(folder.path() + "/book");

  build = Build(folder, source, {"--strict"});
  EXPECT_EQ(build.status, 1);
  EXPECT_EQ(build.err, report + "onebook: 3 broken links; nothing written (--strict)\n");
  EXPECT_EQ(platform::ReadWholeFile(folder.path() + "/book"), written);

  // With both missing files in place the same source builds under --strict as well, without a
  // word.
  WriteTestFile(source + "/pics/gone.png", "png");
  WriteTestFile(source + "/start.htm", "start");
  build = Build(folder, source, {"--strict"});
  EXPECT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.err, "");
}

TEST(OnebookBuild, RefusesHostileOrDamagedEpubsWithoutWritingABook) {
  using testing::ZipBytes;
  // None of the archives below holds b.opf: the expected messages are about the members or the
  // archive, and come before that file is missed.
  const std::string container = "<rootfile full-path=\"b.opf\"/>";
  // The environment is set for one case only, where it lowers the limit to 1 MiB. The member there
  // holds 3 MiB of blanks, which deflate to very little, so the size after inflating has to be
  // checked.
  struct Case {
    std::string epub;
    const char* environment;
    const char* message_part;
  } cases[] = {
      {ZipBytes({{.name = "META-INF/container.xml", .content = container}, {.name = "../../evil.sh", .content = "x"}}),
       "", "refused member \"../../evil.sh\": its name holds a \"..\" part"},
      {ZipBytes({{.name = "META-INF/container.xml", .content = container},
                 {.name = "bomb.xhtml", .content = std::string(3 << 20, ' ')}}),
       "ONEBOOK_MAX_ENTRY_MB=1", "member \"bomb.xhtml\" would inflate to more than 1 MiB"},
      {ZipBytes({{.name = "META-INF/container.xml", .content = container},
                 {.name = "META-INF/encryption.xml",
                  .content = "<EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes256-cbc\"/>"}}),
       "", "it is encrypted (DRM)"},
      {"PK\x03\x04 this is no zip archive at all, only its first four bytes", "", "not a zip archive"},
      {ZipBytes({{.name = "META-INF/container.xml", .content = container},
                 {.name = std::string("..\0x/..\0x/FILE", 14), .content = "x"}}),
       "", "refused member \"..\\\\x00x/..\\\\x00x/FILE\": its name holds a NUL byte"},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    WriteTestFile(folder.path() + "/in.epub", c.epub);
    Outcome build = Build(folder, folder.path() + "/in.epub", {}, c.environment);
    EXPECT_EQ(build.status, 1) << c.message_part;
    EXPECT_NE(build.err.find(c.message_part), std::string::npos) << build.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/book"));
  }

  TemporaryFolder folder;
  WriteTestFile(folder.path() + "/notes.txt", "x");
  // A file of a kind that cannot be a source is a wrong command line, status 2; an EPUB that is
  // not there is a failure to read, status 1.
  EXPECT_EQ(Build(folder, folder.path() + "/notes.txt").status, 2);
  EXPECT_EQ(Build(folder, folder.path() + "/absent.epub").status, 1);
}

// A tiny Sphinx project built by Sphinx itself, when it is installed: what
// the generator writes is what authors bring.
class SphinxProject : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running.
    if (std::system("command -v sphinx-build >/dev/null 2>&1") != 0) GTEST_SKIP() << "Sphinx is not installed";
    const std::string source = folder_.path() + "/src";
    // The two base names decide what Sphinx calls its output: out/tiny.hhp and out/tiny.epub, the
    // files the tests open.
    WriteTestFile(source + "/conf.py",
                  "project = 'Tiny'\nhtmlhelp_basename = 'tiny'\nepub_basename = 'tiny'\n"
                  "html_copy_source = False\nhtml_show_sourcelink = False\n");
    WriteTestFile(source + "/index.rst",
                  "Tiny\n====\n\n.. toctree::\n\n   intro\n   usage\n\n.. index:: welcome\n");
    // The second heading becomes a level below the first in the contents, the index line a
    // keyword, and the image a file the book must take along.
    WriteTestFile(source + "/intro.rst",
                  "Introduction\n============\n\n.. index:: introduction\n\n.. image:: pic.png\n\n"
                  "Background\n----------\n\nText.\n");
    WriteTestFile(source + "/pic.png", "\x89PNG\r\n\x1a\n");
    WriteTestFile(source + "/usage.rst", "Usage\n=====\n\nSee :doc:`intro`.\n");
  }

  // Runs Sphinx's `builder` into out/; false when Sphinx cannot build it.
  bool Sphinx(const std::string& builder, const std::string& options = {}) {
    // All of Sphinx's messages go to sphinx.log, which the HTML Help test quotes when it has to
    // skip.
    std::string command = "sphinx-build -q -b " + builder + " " + options + " " + folder_.path() + "/src " +
                          folder_.path() + "/out >" + folder_.path() + "/sphinx.log 2>&1";
    return std::system(command.c_str()) == 0;
  }

  // Builds `source` and checks that every page of the contents is in the
  // book; gives the contents as `onebook toc` prints them.
  std::string BuildAndCheck(const std::string& source) {
    // Sources here are checked with EXPECT, because googletest's ASSERT macros need a function
    // that returns nothing.
    Outcome build = Build(folder_, source);
    EXPECT_EQ(build.status, 0) << build.err;
    std::string book = folder_.path() + "/book";
    // The newline in front puts every name between two newlines, so the search below matches whole
    // names: INTRO.HTML is not found inside a longer path.
    std::string names = "\n" + RunOnebook({"list", book}).out;
    std::string toc = RunOnebook({"toc", book}).out;
    std::vector<std::string> lines;
    text::SplitString(toc, "\n", lines, /*keep_empty=*/false);
    for (const std::string& line : lines) {
      // The target is the last field: "1\tBackground\tintro.html#background" gives
      // "intro.html#background", then "intro.html" without the fragment, and INTRO.HTML is looked
      // up.
      std::string page = line.substr(line.rfind('\t') + 1);
      page = page.substr(0, page.find('#'));
      // A heading without a page has an empty target and nothing to look up.
      if (!page.empty()) {
        EXPECT_NE(names.find("\n" + text::UpperCaseAscii(page) + "\n"), std::string::npos) << page;
      }
    }
    return toc;
  }

  TemporaryFolder folder_;
};

TEST_F(SphinxProject, HtmlHelpOutputMakesABook) {
  // Newer Sphinx keeps the builder in an extension of its own.
  if (!Sphinx("htmlhelp") && !Sphinx("htmlhelp", "-D extensions=sphinxcontrib.htmlhelp"))
    GTEST_SKIP() << "Sphinx cannot build HTML Help here: " << platform::ReadWholeFile(folder_.path() + "/sphinx.log");
  std::string toc = BuildAndCheck(folder_.path() + "/out/tiny.hhp");
  EXPECT_NE(toc.find("0\tIntroduction\tintro.html\n1\tBackground\tintro.html#background\n0\tUsage\tusage.html\n"),
            std::string::npos)
      << toc;
  // The project has index entries, so the build adds its keyword page as the last line of the
  // contents.
  EXPECT_TRUE(toc.ends_with("0\tIndex\tkeyword-index.htm\n")) << toc;
  // The image is found through the page that shows it, in the folder _images where Sphinx puts it.
  EXPECT_NE(RunOnebook({"list", folder_.path() + "/book"}).out.find("_IMAGES/PIC.PNG\n"), std::string::npos);
}

TEST_F(SphinxProject, EpubOutputMakesABook) {
  if (!Sphinx("epub")) GTEST_SKIP() << "Sphinx cannot build an EPUB here";
  std::string toc = BuildAndCheck(folder_.path() + "/out/tiny.epub");
  // The same headings at the same levels as from HTML Help, only with the page names of an EPUB.
  EXPECT_NE(toc.find("0\tIntroduction\tintro.xhtml\n1\tBackground\tintro.xhtml#background\n0\tUsage\tusage.xhtml\n"),
            std::string::npos)
      << toc;
}

// Sources the builder refuses, each named in the message, with nothing
// written; and the same source with a link that stays inside, which builds.
TEST(OnebookBuild, RefusesLinksOutOfTheSourceCollidingNamesAndItsOwnViewer) {
  // plant adds the offending file to a small source that is otherwise fine. Among the extra
  // arguments the word VIEWER stands for the viewer's path, which is not known until the case's
  // folder exists.
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> plant;
    std::vector<std::string> extra_args;
    int status;
    const char* message;
  } cases[] = {
      {"a link leading out",
       [](const std::string& folder) {
         std::filesystem::create_symlink(folder + "/private.key", folder + "/src/key.htm");
       },
       {}, 1, "\"key.htm\" is a symbolic link leading outside the source folder"},
      {"a link leading out, allowed",
       [](const std::string& folder) {
         // The same link as before: only the option makes the difference between refusal and a
         // book.
         std::filesystem::create_symlink(folder + "/private.key", folder + "/src/key.htm");
       },
       {"--follow-links"}, 0, ""},
      {"a link inside",
       [](const std::string& folder) { std::filesystem::create_symlink("index.htm", folder + "/src/alias.htm"); },
       {}, 0, ""},
      {"a file and a folder differing in case",
       [](const std::string& folder) { WriteTestFile(folder + "/src/A/x.htm", "x"); WriteTestFile(folder + "/src/a", "a"); },
       {}, 1, "\"a\" and \"A/x.htm\": a file and a folder whose names differ only in letter case"},
      {"two names of one file",
       [](const std::string& folder) { WriteTestFile(folder + "/src/B/c.htm", "c"); WriteTestFile(folder + "/src/b\\C.HTM", "C"); },
       {}, 1, "would be extracted as one file"},
      {"-o naming the viewer", [](const std::string&) {}, {"-o", "VIEWER"}, 2, "-o names the viewer"},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    WriteTestFile(folder.path() + "/src/index.htm", "home");
    // Lies beside src, not in it, so a link to it leads out of the source.
    WriteTestFile(folder.path() + "/private.key", "secret");
    std::string viewer = folder.path() + "/viewer";
    WriteTestFile(viewer, testing::FakeViewer());
    // After the files above, and before the command reads the source.
    c.plant(folder.path());
    std::string book = folder.path() + "/book";
    std::vector<std::string> args = {"build", folder.path() + "/src", "-o", book, "--viewer", viewer};
    // Added after the first -o, so the last case gives the option twice, and the second one,
    // naming the viewer, is the one that counts.
    for (const std::string& arg : c.extra_args) args.push_back(arg == "VIEWER" ? viewer : arg);
    Outcome build = RunOnebook(args);
    EXPECT_EQ(build.status, c.status) << c.what << ": " << build.err;
    EXPECT_NE(build.err.find(c.message), std::string::npos) << c.what << ": " << build.err;
    // A book exists exactly when the build succeeded.
    EXPECT_EQ(std::filesystem::exists(book), c.status == 0) << c.what;
    // Checked in each case, but above all for the last, where the viewer was named as the file to
    // write.
    EXPECT_EQ(platform::ReadWholeFile(viewer), testing::FakeViewer()) << c.what;
    // Only the case with --follow-links succeeds with extra arguments; its entry must hold what
    // the link points to.
    if (c.status == 0 && !c.extra_args.empty()) {
      EXPECT_EQ(RunOnebook({"cat", book, "KEY.HTM"}).out, "secret") << c.what;
    }
  }
}

}  // namespace
}  // namespace onebook
