// onebook: makes books and looks inside them.
//
//   onebook build SRC -o BOOK [--viewer FILE] [--strict] [--no-index]
//   onebook list BOOK | cat BOOK NAME | toc BOOK | search BOOK QUERY
//   onebook settings BOOK | extract BOOK DIR

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "archive/book_image.h"
#include "archive/book_writer.h"
#include "archive/entry_format.h"
#include "archive/extract.h"
#include "contents/contents_tree.h"
#include "contents/toc_node_data.h"
#include "navigation/link_commands.h"
#include "platform/file_system.h"
#include "search/page_search.h"
#include "search/search_index.h"
#include "settings/book_settings.h"
#include "sources/epub_source.h"
#include "sources/html_help_source.h"
#include "sources/link_report.h"
#include "text/ascii.h"
#include "tools/book_source.h"
#include "text/ascii.h"

namespace onebook::tools {
namespace {

using text::EscapeBytes;

constexpr int kExitFailed = 1;  // the book was read, but something in it failed
constexpr int kExitUsage = 2;   // bad arguments, a missing book or entry

const char kUsage[] =
    "usage: onebook build SRC -o BOOK [--viewer FILE] [--strict] [--no-index] [--follow-links]\n"
    "         SRC: a folder, an HTML Help project (.hhp) or an EPUB (.epub)\n"
    "       onebook list BOOK\n"
    "       onebook cat BOOK NAME\n"
    "       onebook toc BOOK\n"
    "       onebook search BOOK QUERY\n"
    "       onebook settings BOOK\n"
    "       onebook extract BOOK DIR\n"
    "\n"
    "build refuses a symbolic link in SRC that leads outside SRC, unless\n"
    "--follow-links is given; links to folders are never followed.\n"
    "extract makes DIR when it is missing; when DIR is a symbolic link to a\n"
    "folder, that link is followed. Inside DIR every file is made new: nothing\n"
    "already there is replaced or written through, and no link is followed.\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A failure with its own exit status and message.
struct CommandFailure : std::runtime_error {
  CommandFailure(int exit_status, const std::string& message)
      : std::runtime_error(message), status(exit_status) {}
  int status;
};

// The largest entry a command inflates, in MiB: ONEBOOK_MAX_ENTRY_MB, or
// the library's default.
size_t InflateLimit() {
  const char* setting = std::getenv("ONEBOOK_MAX_ENTRY_MB");
  if (setting == nullptr || *setting == '\0') return archive::kDefaultInflateLimit;
  char* end = nullptr;
  unsigned long long mib = std::strtoull(setting, &end, 10);
  if (*end != '\0' || mib == 0 || mib > (size_t{1} << 24))
    throw UsageError("ONEBOOK_MAX_ENTRY_MB must be a whole number of MiB from 1 to 16777216");
  return static_cast<size_t>(mib) << 20;
}

archive::BookImage OpenBook(const std::string& path) {
  try {
    archive::BookImage book = archive::BookImage::Open(path);
    book.set_inflate_limit(InflateLimit());
    return book;
  } catch (const platform::FileError& error) {
    throw CommandFailure(kExitUsage, error.what());
  } catch (const archive::BookRefusedError& error) {
    throw CommandFailure(kExitFailed, error.what());
  }
}

void RequireArguments(const std::vector<std::string>& args, size_t count) {
  if (args.size() != count) throw UsageError("wrong number of arguments");
}

int List(const std::vector<std::string>& args) {
  RequireArguments(args, 1);
  archive::BookImage book = OpenBook(args[0]);
  book.ForEachEntryName([](std::string_view name) { std::cout << EscapeBytes(name) << '\n'; });
  return 0;
}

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
  std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return 0;
}

int Toc(const std::vector<std::string>& args) {
  RequireArguments(args, 1);
  archive::BookImage book = OpenBook(args[0]);
  std::string stream;
  try {
    stream = book.FindEntry(archive::kContentsEntry);
  } catch (const archive::EZDecompressionError& error) {
    throw CommandFailure(kExitFailed, "cannot inflate the contents: " + std::string(error.what()));
  }
  contents::ContentsTree tree;
  tree.LoadFromBytes(stream);
  contents::ForEachNodeInContentsOrder(tree, [](size_t depth, const contents::ContentsNode& node) {
    std::cout << depth << '\t' << EscapeBytes(node.caption) << '\t'
              << EscapeBytes(contents::PageName(node).value_or("")) << '\n';
  });
  if (tree.truncated()) throw CommandFailure(kExitFailed, "the contents stream ends early");
  if (tree.too_large()) throw CommandFailure(kExitFailed, contents::ContentsTooLargeMessage());
  return 0;
}

int Search(const std::vector<std::string>& args) {
  RequireArguments(args, 2);
  archive::BookImage book = OpenBook(args[0]);
  std::string query = search::NormalizeQuery(args[1]);
  if (query.empty()) return 0;
  try {
    search::SearchAllPages(book, query, [](const search::PageMatch& match) {
      std::cout << EscapeBytes(match.name) << '\t' << EscapeBytes(match.caption) << '\n';
    });
  } catch (const archive::EZDecompressionError& error) {
    std::cout.flush();
    throw CommandFailure(kExitFailed, "search stopped: cannot inflate a page: " + std::string(error.what()));
  }
  return 0;
}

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

int Extract(const std::vector<std::string>& args) {
  RequireArguments(args, 2);
  archive::BookImage book = OpenBook(args[0]);
  const std::string& folder = args[1];
  // DIR itself may be a link to a folder (see kUsage); OpenFolder follows it.
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
    throw CommandFailure(kExitFailed, "cannot create folder \"" + folder + "\": " + std::strerror(errno));
  archive::ExtractCounts counts;
  try {
    platform::FileDescriptor root = platform::OpenFolder(folder);
    counts = archive::ExtractEntries(book, root.get(), [&](std::string_view name, archive::ExtractSkip why) {
      std::string refusal;
      if (why == archive::ExtractSkip::kOutsideFolder) refusal = "it would land outside " + folder;
      if (why == archive::ExtractSkip::kAlreadyThere)
        refusal = "something of its name is already in " + folder + ", and is left as it is";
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
  std::string self = platform::OwnProgramPath();
  if (self.empty()) return {};
  std::filesystem::path folder = std::filesystem::path(self).parent_path();
  for (const auto& viewer : {folder / ONEBOOK_VIEWER_FROM_BIN / "onebook-viewer", folder / "onebook-viewer"}) {
    std::error_code error;
    if (std::filesystem::exists(viewer, error)) return viewer.lexically_normal().string();
  }
  return {};
}

// The book to write from `source`: a folder, an HTML Help project or an
// EPUB, told apart by what `source` is.
sources::SourceBook ReadSource(const std::string& source, const std::string& output, bool follow_links) {
  std::error_code error;
  if (std::filesystem::is_directory(source, error)) return ReadBookSource(source, output, follow_links);
  if (text::EqualIgnoringAsciiCase(std::filesystem::path(source).extension().string(), ".hhp"))
    return sources::ReadHtmlHelpSource(source, output, follow_links);
  if (text::EqualIgnoringAsciiCase(std::filesystem::path(source).extension().string(), ".epub"))
    return sources::ReadEpubSource(source, sources::ZipLimits::ForMemberLimit(InflateLimit()));
  if (!std::filesystem::exists(source, error))
    throw CommandFailure(kExitUsage, "cannot read source \"" + source + "\": no such file or folder");
  throw UsageError("the source \"" + source + "\" is neither a folder, an .hhp project nor an .epub file");
}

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
  if (std::filesystem::equivalent(output, viewer, same_error))
    throw UsageError("-o names the viewer the book is built around: \"" + output + "\"");

  std::string viewer_bytes;
  sources::SourceBook book;
  std::vector<sources::BrokenLink> broken;
  try {
    viewer_bytes = platform::ReadWholeFile(viewer);
    book = ReadSource(source, output, follow_links);
    sources::CheckExtractable(book);
    broken = sources::FindBrokenLinks(book, navigation::kCommandMarker);
  } catch (const platform::FileError& error) {
    throw CommandFailure(kExitUsage, error.what());
  }
  for (const sources::BrokenLink& link : broken)
    std::cerr << EscapeBytes(sources::DescribeBrokenLink(link)) << '\n';
  if (strict && !broken.empty())
    throw CommandFailure(kExitFailed, std::to_string(broken.size()) + " broken link" +
                                          (broken.size() == 1 ? "" : "s") + "; nothing written (--strict)");

  // Executable for whoever may read it, as the umask allows.
  mode_t mask = ::umask(0);
  ::umask(mask);
  const bool show_progress = ::isatty(STDERR_FILENO);
  search::SearchIndexWriter index;
  archive::WriteBook(
      viewer_bytes, std::move(book.entries), output, 0777 & ~mask,
      [&](const archive::WriteProgress& progress) {
        if (!show_progress) return;
        std::cerr << "\r\033[K[" << progress.done << '/' << progress.total << "] "
                  << EscapeBytes(progress.name.substr(0, 60));
        if (progress.done == progress.total) std::cerr << '\n';
      },
      with_index ? &index : nullptr);
  return 0;
}

int Run(int argc, char** argv) {
  if (argc < 2) throw UsageError("no command given");
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "build") return Build(args);
  if (command == "list") return List(args);
  if (command == "cat") return Cat(args);
  if (command == "toc") return Toc(args);
  if (command == "search") return Search(args);
  if (command == "settings") return Settings(args);
  if (command == "extract") return Extract(args);
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  throw UsageError("unknown command \"" + command + "\"");
}

}  // namespace
}  // namespace onebook::tools

int main(int argc, char** argv) {
  using namespace onebook::tools;
  try {
    return Run(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "onebook: " << onebook::text::EscapeBytes(error.what()) << '\n' << kUsage;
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
