// onebook: makes books and looks inside them. The commands and what they
// take are listed in kCommands below; `onebook help` prints them.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "archive/book_image.h"
#include "archive/book_writer.h"
#include "archive/entry_format.h"
#include "archive/extract.h"
#include "contents/contents_tree.h"
#include "contents/toc_node_data.h"
#include "platform/file_system.h"
#include "search/keyword_list.h"
#include "search/page_search.h"
#include "search/search_index.h"
#include "settings/book_settings.h"
#include "sources/epub_source.h"
#include "sources/html_help_source.h"
#include "sources/link_report.h"
#include "text/ascii.h"
#include "tools/book_source.h"

namespace onebook::tools {
namespace {

using text::EscapeBytes;

constexpr int kExitFailed = 1;  // a file that cannot be read or holds no book, damage, a bad source
constexpr int kExitUsage = 2;   // bad arguments, an absent entry

// Shared by the general help and the help for one command, so the two cannot disagree.
const char kExitStatusHelp[] =
    "Exit status: 0 success; 1 failure (a file that cannot be read or holds no\n"
    "book, a damaged entry, a source with mistakes); 2 bad usage or an absent\n"
    "entry.\n";

// Thrown when the command line or the environment is at fault. It carries no status of its own:
// main prints the message with the list of commands after it and exits with kExitUsage.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A failure with its own exit status and message.
struct CommandFailure : std::runtime_error {
  // The status comes from the place that throws, because the same kind of failure can end in 1 or
  // 2: Cat uses 2 for an absent entry and 1 for a damaged one.
  CommandFailure(int exit_status, const std::string& message)
      : std::runtime_error(message), status(exit_status) {}
  int status;
};

// The largest entry a command inflates, in MiB: ONEBOOK_MAX_ENTRY_MB, or
// the library's default.
size_t InflateLimit() {
  // An empty variable counts as unset, so the default applies to both.
  const char* setting = std::getenv("ONEBOOK_MAX_ENTRY_MB");
  if (setting == nullptr || *setting == '\0') return archive::kDefaultInflateLimit;
  char* end = nullptr;
  unsigned long long mib = std::strtoull(setting, &end, 10);
  // `end` stops at the first character that is no digit, so "12x" and "abc" are both refused. "-1"
  // and numbers too long for the type come back as huge values and fail the upper bound.
  if (*end != '\0' || mib == 0 || mib > (size_t{1} << 24))
    throw UsageError("ONEBOOK_MAX_ENTRY_MB must be a whole number of MiB from 1 to 16777216");
  // MiB to bytes: 64 becomes 67108864. The largest setting, 2^24, becomes 2^44, so the bound above
  // also keeps the shift from overflowing a 64-bit size_t.
  return static_cast<size_t>(mib) << 20;
}

// Why a file could not be read, as the system says it, without the name.
std::string ReasonOf(const platform::FileError& error) {
  // EINVAL gets its own wording because the system's text for it, about an invalid argument, would
  // not tell the user what is wrong with the file.
  if (error.error_number() == EINVAL) return "not a regular file";
  return std::strerror(error.error_number());
}

// The book in the file `path`; a file without a single entry holds none.
archive::BookImage OpenBook(const std::string& path) {
  // The optional lets the book be made inside the try block and still be used after it. A
  // FileError gets the path put in front of its reason, while a BookRefusedError is passed on in
  // its own words.
  std::optional<archive::BookImage> book;
  try {
    book.emplace(archive::BookImage::Open(path));
  } catch (const platform::FileError& error) {
    throw CommandFailure(kExitFailed, path + ": " + ReasonOf(error));
  } catch (const archive::BookRefusedError& error) {
    throw CommandFailure(kExitFailed, error.what());
  }
  bool holds_entries = false;
  book->ForEachEntryName([&](std::string_view) { holds_entries = true; });
  if (!holds_entries) throw CommandFailure(kExitFailed, path + ": no book in this file");
  // Set before the book is handed out, so each command that inflates entries does so under the
  // limit. It also means that a bad ONEBOOK_MAX_ENTRY_MB stops commands that inflate nothing, such
  // as List, with a usage error.
  book->set_inflate_limit(InflateLimit());
  return std::move(*book);
}

// Called before a command touches its arguments, so that args[0] and args[1] exist when they are
// read.
void RequireArguments(const std::vector<std::string>& args, size_t count) {
  if (args.size() != count) throw UsageError("wrong number of arguments");
}

// What onebook says of an entry the scan passes over because its name
// holds a NUL byte.
std::string NotANameMessage(std::string_view stored) {
  // The text still holds the raw name, NUL byte included, since the view's length is used and not
  // a terminator. Callers must pass the result through EscapeBytes before printing it.
  return "passed over \"" + std::string(stored) + "\": a name holding a NUL byte is no entry name";
}

// Prints the good names to standard output and reports the passed-over ones on standard error. A
// passed-over name does not stop the listing; it only turns the exit status into 1 at the end.
int List(const std::vector<std::string>& args) {
  RequireArguments(args, 1);
  archive::BookImage book = OpenBook(args[0]);
  bool passed_over = false;
  book.ForEachEntryName([](std::string_view name) { std::cout << EscapeBytes(name) << '\n'; },
                        [&](std::string_view stored) {
                          // The names printed so far are pushed out first, so that on a terminal
                          // the message appears at its place among them.
                          std::cout.flush();
                          std::cerr << "onebook: " << EscapeBytes(NotANameMessage(stored)) << '\n';
                          passed_over = true;
                        });
  return passed_over ? kExitFailed : 0;
}

// Looks the entry up before inflating it, which separates three cases: absent gives status 2,
// damaged gives status 1, and empty writes nothing and succeeds.
int Cat(const std::vector<std::string>& args) {
  RequireArguments(args, 2);
  archive::BookImage book = OpenBook(args[0]);
  // An entry that inflates to nothing reads like an absent one to the
  // viewer; the command tells them apart.
  if (!book.LocateEntry(args[1]).found)
    throw CommandFailure(kExitUsage, "no entry named \"" + args[1] + "\" in " + args[0]);
  std::string bytes;
  try {
    bytes = book.FindEntry(args[1]);
  } catch (const archive::EZDecompressionError& error) {
    throw CommandFailure(kExitFailed, "cannot inflate \"" + args[1] + "\": " + error.what());
  }
  // Written by length and without escaping, so binary entries come out byte for byte. The entry
  // has been inflated whole by now, so a damaged one leaves standard output empty.
  std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return 0;
}

// Loads the contents into a tree, then prints one line for each node, with its depth first. A node
// without a page still gets its second TAB and an empty last field, so a reader can count on three
// fields.
int Toc(const std::vector<std::string>& args) {
  RequireArguments(args, 1);
  archive::BookImage book = OpenBook(args[0]);
  contents::ContentsTree tree;
  try {
    contents::LoadContentsEntry(book, tree);
  } catch (const archive::EZDecompressionError& error) {
    throw CommandFailure(kExitFailed, "cannot inflate the contents: " + std::string(error.what()));
  }
  contents::ForEachNodeInContentsOrder(tree, [](size_t depth, const contents::ContentsNode& node) {
    std::cout << depth << '\t' << EscapeBytes(node.caption) << '\t'
              << EscapeBytes(contents::PageName(node).value_or("")) << '\n';
  });
  // Tested only after printing, so the part of the tree that could be read is shown before the
  // command ends with status 1.
  if (tree.truncated()) throw CommandFailure(kExitFailed, "the contents stream ends early");
  if (tree.too_large()) throw CommandFailure(kExitFailed, contents::ContentsTooLargeMessage());
  return 0;
}

// The words around a result's first hit, on one line.
std::string SnippetLine(const search::HitContext& snippet) { return snippet.before + snippet.hit + snippet.after; }

// Runs in one of two ways: a raw search prints from inside the callback and keeps nothing, while a
// text search collects its matches, ranks them and prints them at the end.
int Search(const std::vector<std::string>& args) {
  // "--raw" counts only as the first argument. It is then left out of `rest`, so both forms have
  // the book at rest[0] and the query at rest[1].
  const bool raw = !args.empty() && args[0] == "--raw";
  const std::vector<std::string> rest(args.begin() + (raw ? 1 : 0), args.end());
  RequireArguments(rest, 2);
  archive::BookImage book = OpenBook(rest[0]);
  std::string query = search::NormalizeQuery(rest[1]);
  // A query that normalizes to nothing matches no page and is no error. The book has already been
  // opened, so a bad path still fails.
  if (query.empty()) return 0;
  // Captions as the search panel lists them, in the book's code page.
  settings::BookTextEncoding encoding;
  try {
    // Read before the search starts, because both kinds of search need the encoding to print
    // captions.
    encoding = settings::BookTextEncoding::ForBook(book.FindEntry(archive::kSettingsEntry));
  } catch (const archive::EZDecompressionError& error) {
    throw CommandFailure(kExitFailed, "cannot inflate the settings: " + std::string(error.what()));
  }
  // A raw search prints each page as it is found; a text search ranks them
  // first, and prints the words around each one's first hit.
  std::vector<search::PageMatch> matches;
  // Ranks and prints whatever has been collected. In a raw search `matches` stays empty, so
  // calling this writes nothing, and neither call below needs to ask which mode is on.
  auto print = [&] {
    search::RankMatches(matches);
    for (const search::PageMatch& match : matches)
      std::cout << EscapeBytes(match.name) << '\t' << EscapeBytes(search::ShownCaption(match, encoding)) << '\t'
                << EscapeBytes(SnippetLine(match.snippet)) << '\n';
  };
  try {
    if (raw) {
      search::SearchAllPages(
          book, query,
          [&](const search::PageMatch& match) {
            std::cout << EscapeBytes(match.name) << '\t' << EscapeBytes(search::ShownCaption(match, encoding))
                      << '\n';
          },
          {}, nullptr, search::SearchMode::kRaw);
    } else {
      search::SearchAllPages(book, query, [&](const search::PageMatch& match) { matches.push_back(match); });
    }
  } catch (const archive::EZDecompressionError& error) {
    // Pages found before the damaged one are still printed. The flush then puts them ahead of the
    // error message, which main writes to standard error.
    print();
    std::cout.flush();
    throw CommandFailure(kExitFailed, "search stopped: cannot inflate a page: " + std::string(error.what()));
  }
  print();
  return 0;
}

// Prints one line for each topic of each keyword that Narrow selects. Without a second argument
// the prefix is empty.
int Index(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) throw UsageError("wrong number of arguments");
  archive::BookImage book = OpenBook(args[0]);
  search::KeywordList keywords;
  try {
    settings::BookTextEncoding encoding =
        settings::BookTextEncoding::ForBook(book.FindEntry(archive::kSettingsEntry));
    keywords = search::KeywordList::ForBook(book, encoding);
  } catch (const archive::EZDecompressionError& error) {
    throw CommandFailure(kExitFailed, "cannot read the keywords: " + std::string(error.what()));
  }
  // Narrow gives positions in keywords.keywords(), not the keywords themselves.
  for (size_t number : keywords.Narrow(args.size() == 2 ? args[1] : "")) {
    const search::Keyword& keyword = keywords.keywords()[number];
    // A keyword "margins" with the parent "printing" is shown as "printing, margins". The topic
    // loop below writes the lines, so a keyword without topics prints nothing.
    std::string shown = keyword.parent.empty() ? keyword.text : keyword.parent + ", " + keyword.text;
    for (const search::KeywordTopic& topic : keyword.topics)
      std::cout << EscapeBytes(shown) << '\t' << EscapeBytes(topic.page) << '\t' << EscapeBytes(topic.title) << '\n';
  }
  return 0;
}

// Prints rows made from the parsed settings, not the text of the entry. Inflating and parsing sit
// in separate try blocks because each has its own error type and message.
int Settings(const std::vector<std::string>& args) {
  RequireArguments(args, 1);
  archive::BookImage book = OpenBook(args[0]);
  std::string text;
  try {
    text = book.FindEntry(archive::kSettingsEntry);
  } catch (const archive::EZDecompressionError& error) {
    throw CommandFailure(kExitFailed, "cannot inflate the settings: " + std::string(error.what()));
  }
  settings::BookSettings read;
  try {
    read = settings::ReadBookSettings(text);
  } catch (const settings::SettingsTooLargeError& error) {
    throw CommandFailure(kExitFailed, error.what());
  }
  for (const auto& row : settings::SettingRows(read))
    std::cout << row.section << '\t' << row.key << '\t' << EscapeBytes(row.value) << '\n';
  return 0;
}

// Makes the folder if needed, opens it, and hands the open descriptor to ExtractEntries, which
// calls back for each entry it skips. A skip is reported and the work goes on; an entry that
// cannot be inflated or a FileError ends the command.
int Extract(const std::vector<std::string>& args) {
  RequireArguments(args, 2);
  archive::BookImage book = OpenBook(args[0]);
  const std::string& folder = args[1];
  // DIR itself may be a link to a folder (see extract's help); OpenFolder follows it.
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
    throw CommandFailure(kExitFailed, "cannot create folder \"" + folder + "\": " + std::strerror(errno));
  archive::ExtractCounts counts;
  try {
    // `root` must stay alive for the whole extraction, because ExtractEntries is given only the
    // descriptor number.
    platform::FileDescriptor root = platform::OpenFolder(folder);
    counts = archive::ExtractEntries(book, root.get(), [&](std::string_view name, archive::ExtractSkip why) {
      // Stays empty for kNotAName, which prints its own message below, so the last test does not
      // report that entry a second time. A new ExtractSkip value needs a line here, or its entries
      // are skipped without a word.
      std::string refusal;
      if (why == archive::ExtractSkip::kOutsideFolder) refusal = "it would land outside " + folder;
      if (why == archive::ExtractSkip::kAlreadyThere)
        refusal = "something of its name is already in " + folder + ", and is left as it is";
      if (why == archive::ExtractSkip::kNameTooLong) refusal = "the file system takes no name this long";
      if (why == archive::ExtractSkip::kNotAName)
        std::cerr << "onebook: " << EscapeBytes(NotANameMessage(name)) << '\n';
      if (!refusal.empty())
        std::cerr << "onebook: " << EscapeBytes("refused \"" + std::string(name) + "\": " + refusal) << '\n';
    });
  } catch (const archive::EZDecompressionError& error) {
    throw CommandFailure(kExitFailed, "cannot inflate an entry: " + std::string(error.what()));
  } catch (const platform::FileError& error) {
    throw CommandFailure(kExitFailed, error.what());
  }
  return counts.refused == 0 ? 0 : kExitFailed;
}

// The viewer that books are built around by default: where it is installed
// relative to this program, else beside it.
std::string DefaultViewer() {
  // Tries two places in order and returns the first that exists, or an empty string, which Build
  // turns into a failure asking for --viewer. Existence is tested with an error code, so a place
  // that cannot be looked at counts as missing and does not throw.
  std::string self = platform::OwnProgramPath();
  if (self.empty()) return {};
  std::filesystem::path folder = std::filesystem::path(self).parent_path();
  for (const auto& viewer : {folder / ONEBOOK_VIEWER_FROM_BIN / "onebook-viewer", folder / "onebook-viewer"}) {
    std::error_code error;
    // Normalizing removes the ".." steps: with "../lib" as ONEBOOK_VIEWER_FROM_BIN,
    // "/usr/bin/../lib/onebook-viewer" becomes "/usr/lib/onebook-viewer".
    if (std::filesystem::exists(viewer, error)) return viewer.lexically_normal().string();
  }
  return {};
}

// The book to write from `source`: a folder, an HTML Help project or an
// EPUB, told apart by what `source` is.
sources::SourceBook ReadSource(const std::string& source, const std::string& output, bool follow_links) {
  std::error_code error;
  // Folders are tested first, so a folder named "guide.epub" is read as a folder. `output` is
  // passed along so that a book written into its own source folder does not take itself in.
  if (std::filesystem::is_directory(source, error)) return ReadBookSource(source, output, follow_links);
  std::string extension = std::filesystem::path(source).extension().string();
  if (text::EqualIgnoringAsciiCase(extension, ".hhp")) return sources::ReadHtmlHelpSource(source, output, follow_links);
  if (text::EqualIgnoringAsciiCase(extension, ".epub"))
    return sources::ReadEpubSource(source, sources::ZipLimits::ForMemberLimit(InflateLimit()));
  // Reached only for other extensions; a missing .hhp or .epub file is left to its own reader. A
  // name that does not exist ends with status 1, an existing file of another kind with status 2.
  if (!std::filesystem::exists(source, error))
    throw CommandFailure(kExitFailed, "cannot read source \"" + source + "\": no such file or folder");
  throw UsageError("the source \"" + source + "\" is neither a folder, an .hhp project nor an .epub file");
}

// Works in a fixed order: arguments, viewer, source, checks, broken links, and only then the
// write. Each failure before WriteBook therefore leaves an existing output file as it was.
int Build(const std::vector<std::string>& args) {
  std::string source, output, viewer;
  bool strict = false;
  bool with_index = true;
  bool follow_links = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--no-index") {
      with_index = false;
    } else if ((args[i] == "-o" || args[i] == "--viewer") && i + 1 < args.size()) {
      (args[i] == "-o" ? output : viewer) = args[i + 1];
      ++i;
    } else if (args[i] == "--strict") {
      strict = true;
    } else if (args[i] == "--follow-links") {
      follow_links = true;
    } else if (source.empty() && !args[i].starts_with("-")) {
      source = args[i];
    } else {
      throw UsageError("unexpected argument \"" + args[i] + "\"");
    }
  }
  if (source.empty() || output.empty()) throw UsageError("build needs a source and -o BOOK");
  if (viewer.empty()) viewer = DefaultViewer();
  if (viewer.empty())
    throw CommandFailure(kExitFailed, "no viewer installed with onebook; name one with --viewer FILE");
  std::error_code same_error;
  // Compares the files and not the spelling of the paths, so a link to the viewer is caught too.
  // An output that does not exist yet gives false through the error code and the build goes on.
  if (std::filesystem::equivalent(output, viewer, same_error))
    throw UsageError("-o names the viewer the book is built around: \"" + output + "\"");

  std::string viewer_bytes;
  sources::SourceBook book;
  std::vector<sources::BrokenLink> broken;
  try {
    // The viewer's bytes are in memory before anything is written. Only a FileError is turned into
    // a CommandFailure here; other errors from reading the source pass on to main, which also ends
    // with status 1.
    viewer_bytes = platform::ReadWholeFile(viewer);
    book = ReadSource(source, output, follow_links);
    sources::CheckExtractable(book);
    broken = sources::FindBrokenLinks(book);
  } catch (const platform::FileError& error) {
    throw CommandFailure(kExitFailed, error.what());
  }
  // A file without entries is no book: the viewer would have nothing to show
  // and onebook could not tell it from any other program.
  if (book.entries.empty())
    throw CommandFailure(kExitFailed, "\"" + source + "\" holds nothing to put in a book");
  // Broken links are warnings: each is printed, then a summary, and the book is still written.
  // Under --strict the same list is printed first and then stops the build.
  for (const sources::BrokenLink& link : broken)
    std::cerr << EscapeBytes(sources::DescribeBrokenLink(link)) << '\n';
  if (!broken.empty()) std::cerr << sources::SummarizeBrokenLinks(broken) << '\n';
  if (strict && !broken.empty())
    throw CommandFailure(kExitFailed, std::to_string(broken.size()) + " broken link" +
                                          (broken.size() == 1 ? "" : "s") + "; nothing written (--strict)");

  // Executable for whoever may read it, as the umask allows.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // Progress redraws one line with control codes, which would only clutter a log file, so it is
  // shown only when standard error is a terminal.
  const bool show_progress = ::isatty(STDERR_FILENO);
  // Has to outlive the WriteBook call, which gets a pointer to it, or null under --no-index. The
  // entries are moved into that call, so `book.entries` must not be used afterwards.
  search::SearchIndexWriter index;
  archive::WriteBook(
      viewer_bytes, std::move(book.entries), output, 0777 & ~mask,
      [&](const archive::WriteProgress& progress) {
        if (!show_progress) return;
        // "\r" goes back to the start of the line and "\033[K" clears it, so a short name leaves
        // no tail of a longer one. The name is cut to 60 bytes before escaping, so what is shown
        // can be longer.
        std::cerr << "\r\033[K[" << progress.done << '/' << progress.total << "] "
                  << EscapeBytes(progress.name.substr(0, 60));
        // Ends the redrawn line after the last entry, so that later output starts on a line of its
        // own.
        if (progress.done == progress.total) std::cerr << '\n';
      },
      with_index ? &index : nullptr);
  return 0;
}

// Declared ahead because the table below holds the address of Help, and Help reads the table.
int Help(const std::vector<std::string>& args);

// One row serves for dispatch, the usage lines and the help text, so a new command needs only its
// function and a row in kCommands.
struct Command {
  std::string_view name;
  std::string_view arguments;
  std::string_view summary;
  std::string_view details;  // for `onebook help NAME`; may be empty
  // Gets the arguments after the command's name and returns the exit status. Failures with a
  // message are thrown and turned into a status by main.
  int (*run)(const std::vector<std::string>& args);
};

const Command kCommands[] = {
    {"build", "SRC -o BOOK [--viewer FILE] [--strict] [--no-index] [--follow-links]",
     "make BOOK from SRC: a folder, an HTML Help project (.hhp) or an EPUB (.epub)",
     "  -o BOOK        the book to write; it is replaced whole or not at all\n"
     "  --viewer FILE  the viewer to build the book around (default: the viewer\n"
     "                 installed with onebook, without debug information)\n"
     "  --strict       write nothing when a page links to a missing file\n"
     "  --no-index     leave out the search index (searches then read every page)\n"
     "  --follow-links take symbolic links in SRC that lead outside it (refused\n"
     "                 otherwise); links to folders are never followed\n",
     Build},
    {"list", "BOOK", "print the entry names, in archive order", "", List},
    {"cat", "BOOK NAME", "write one entry's bytes to standard output", "", Cat},
    {"toc", "BOOK", "print the contents tree: depth, caption, page", "", Toc},
    {"search", "[--raw] BOOK QUERY", "print the pages that hold QUERY: entry name, caption, words around it",
     "  QUERY is looked for in the text a reader sees (markup left out, character\n"
     "  references decoded, letter case of every script folded) and in the pages'\n"
     "  titles. Pages whose title holds it come first, then the others, each in\n"
     "  archive order; the third field holds the words around the first hit.\n"
     "  --raw          look in the pages' bytes as stored, markup included, with\n"
     "                 letters A-Z in either case; print entry name and caption\n"
     "                 in archive order\n",
     Search},
    {"index", "BOOK [PREFIX]", "print the keywords that begin with PREFIX: keyword, page, topic title",
     "  The keywords of the HTML Help project the book was made from, or else the\n"
     "  pages' titles; letter case does not matter. A keyword with several topics\n"
     "  gives one line each; one under another keyword is shown after it, as\n"
     "  \"keyword, sub-keyword\".\n",
     Index},
    {"settings", "BOOK", "print the settings as the viewer holds them: section, key, value", "", Settings},
    {"extract", "BOOK DIR", "write the book's files into DIR, as book-folder mode does",
     "  DIR is made when it is missing; when DIR is a symbolic link to a folder,\n"
     "  that link is followed. Inside DIR every file is made new: nothing already\n"
     "  there is replaced or written through, and no link is followed. An entry\n"
     "  that cannot be written so (a name leading outside DIR, one too long for\n"
     "  the file system) is reported and the rest are written; the exit status\n"
     "  is then 1.\n",
     Extract},
    {"help", "[COMMAND]", "print this help, or one command's", "", Help},
};

// Names must match exactly, letter case included. The result points into the constant table, so it
// stays valid; it is null for an unknown name.
const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

// Help sends this to standard output, main to standard error after a usage error. The second
// `lead` is seven spaces, as wide as "usage: ", which lines the commands up.
void PrintUsage(std::ostream& out) {
  const char* lead = "usage: ";
  for (const Command& command : kCommands) {
    out << lead << "onebook " << command.name << ' ' << command.arguments << '\n';
    lead = "       ";
  }
  // Written by hand because --version is handled in Run and has no row in the table.
  out << lead << "onebook --version\n";
}

int Help(const std::vector<std::string>& args) {
  if (args.size() > 1) throw UsageError("help takes at most one command");
  if (args.empty()) {
    std::cout << "onebook makes books (an HTML book and its viewer in one executable file)\n"
                 "and looks inside them.\n\n";
    PrintUsage(std::cout);
    std::cout << "\n";
    for (const Command& command : kCommands) {
      std::string name(command.name);
      // Pads each name to ten columns so that the summaries line up: "cat" gets seven spaces. A
      // name longer than ten characters would be cut.
      name.resize(10, ' ');
      std::cout << "  " << name << command.summary << '\n';
    }
    std::cout << "\nFields are separated by a TAB; control bytes and \\ are printed escaped.\n"
              << kExitStatusHelp << "See onebook(1) for more.\n";
    return 0;
  }
  const Command* command = FindCommand(args[0]);
  if (command == nullptr) throw UsageError("no command named \"" + args[0] + "\"");
  std::cout << "usage: onebook " << command->name << ' ' << command->arguments << "\n\n"
            << command->summary << "\n" << command->details << '\n' << kExitStatusHelp;
  return 0;
}

// Picks the command and returns its exit status. The options handled here, --version, --help and
// -h, are looked at before the table.
int Run(int argc, char** argv) {
  if (argc < 2) throw UsageError("no command given");
  std::string name = argv[1];
  // The check on argc above keeps this range valid; with a command name alone it is empty.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (name == "--version") {
    if (!args.empty()) throw UsageError("--version takes no arguments");
    std::cout << "onebook " << ONEBOOK_VERSION << '\n';
    return 0;
  }
  // Arguments are passed on, so "onebook --help cat" prints the same as "onebook help cat".
  if (name == "--help" || name == "-h") return Help(args);
  const Command* command = FindCommand(name);
  if (command == nullptr) throw UsageError("unknown command \"" + name + "\"");
  // `onebook CMD --help` (or -h) right after the command's name.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) return Help({std::string(command->name)});
  // Only a first argument of --help or -h has been taken as a request for help, so "onebook search
  // BOOK --help" looks for the text "--help".
  return command->run(args);
}

}  // namespace
}  // namespace onebook::tools

int main(int argc, char** argv) {
  using namespace onebook::tools;
  // The two specific types must be caught before std::exception, from which both derive; otherwise
  // usage errors would lose their command list and status 2, and a CommandFailure its own status.
  try {
    return Run(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "onebook: " << onebook::text::EscapeBytes(error.what()) << '\n';
    PrintUsage(std::cerr);
    return kExitUsage;
  } catch (const CommandFailure& failure) {
    std::cerr << "onebook: " << onebook::text::EscapeBytes(failure.what()) << '\n';
    return failure.status;
  } catch (const std::exception& error) {
    // Everything else (a source that cannot be built, a file that cannot be
    // written) is reported as it stands. Messages name entries and files:
    // every one is escaped as `list` escapes names, so that no name can
    // drive the terminal.
    std::cerr << "onebook: " << onebook::text::EscapeBytes(error.what()) << '\n';
    return kExitFailed;
  }
}
