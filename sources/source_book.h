// A book about to be written, as read from what its author brought: a
// folder, an HTML Help project or an EPUB.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archive/book_writer.h"

namespace onebook::sources {

// A source the builder cannot use; the message says what and where.
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A reference that names no file of the book: "PAGE: broken link to TARGET".
struct BrokenLink {
  std::string page;    // the file that makes the reference, as the source names it
  std::string target;  // the reference as written there, without its fragment
  // The file missing, as the book would hold it; the links of one page to
  // one file are one broken link. Empty: the target, letter case aside.
  std::string file = {};
  bool operator==(const BrokenLink&) const = default;
};

struct SourceBook {
  std::vector<archive::PendingEntry> entries;
  // The name each ordinary entry has in the source ("Chapters/One.htm" for
  // the entry "CHAPTERS/ONE.HTM"), for messages; an entry missing here is
  // named as stored.
  std::map<std::string, std::string> source_names;
  // Where the contents tree and the settings came from, for messages
  // ("help.hhc", "book.ini"); empty when the book has none.
  std::string contents_origin;
  std::string settings_origin;
  // Broken links the reader found itself (files a project lists but lacks).
  std::vector<BrokenLink> broken_links;

  // Adds an ordinary entry for the source file `source_name`; see
  // OrdinaryEntryName.
  void AddFile(std::string_view source_name, std::function<std::string()> content);

  // The name the entry `entry_name` has in the source, for messages: its
  // source_names one, else the entry name itself.
  std::string SourceNameOf(const std::string& entry_name) const;
};

// The entry name of an ordinary source file: its "/"-separated path with
// the ASCII letters in upper case. Throws SourceError for a name ending in
// ".mrvc", which is the viewer's own.
std::string OrdinaryEntryName(std::string_view source_name);

// The files below `folder`, in sub-folders too, as "/"-separated paths
// relative to it, in byte order; `skip_path` names a file to leave out (the
// book being written, when it lies inside). Throws platform::FileError when
// `folder` is no folder or cannot be read.
std::vector<std::string> ListSourceFiles(const std::string& folder, const std::string& skip_path = {});

// Refuses, with a SourceError naming it, the file `relative` of `folder`
// when it is a symbolic link that leads outside `folder`: nothing beside
// the source (a private key, say) may be published by mistake. The builder
// lets an author allow such links (--follow-links).
void RefuseLinkLeadingOut(const std::string& folder, const std::string& relative);

// Refuses, with a SourceError naming both, two entries of `book` that could
// not both be extracted again: a file and a folder whose names differ only
// in letter case ("a" and "A/x.htm"), or two names of one file ("A\b" and
// "A/B").
void CheckExtractable(const SourceBook& book);

}  // namespace onebook::sources
