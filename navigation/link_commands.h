// Viewer commands carried in the addresses of a book's links, decided
// without a window: which command an address asks for, with which argument,
// and which page an ordinary address names. The main window's before-navigate
// handler (viewer/link_commands_window.cpp) carries the decisions out.
//
// A command address holds the marker "#DO#" in any letter case; the five
// bytes after it are the command word, everything after those the argument:
//
//   http://ebook/index.htm#DO#SHOW#Hello%20there   ->  SHOW#, "HELLO THERE"
//
// Everything here takes addresses as bytes and never fails on any input, so
// each function is safe to feed arbitrary bytes.
#pragma once

#include <string>
#include <string_view>

#include "protocol/book_address.h"

namespace onebook::navigation {

inline constexpr std::string_view kCommandMarker = "#DO#";
// CurrentPage drops as many leading bytes of every ordinary address as the
// in-memory base address has.
inline constexpr std::size_t kBaseAddressLength = protocol::kBookAddress.size();

enum class LinkCommand {
  kNone,      // no word, or a word the viewer does not know: nothing runs
  kShow,      // SHOW#: the argument in a message box
  kOpen,      // OPEN#: the argument opened by the desktop
  kExit,      // EXIT# and QUIT#: the main window closes
  kFind,      // FIND#: the search panel
  kContents,  // TOC1#: the contents panel
  kPrint,     // PRIN#: print preview of the page shown
};

struct LinkDecision {
  bool is_command = false;  // the address carries the marker: never followed
  LinkCommand command = LinkCommand::kNone;
  std::string argument;      // decoded and upper-cased (command addresses)
  std::string current_page;  // the page name (ordinary addresses)
};

// "%5C" to "\", then "%20" to " " (both exactly, case-sensitively; every
// other escape stays as written), then upper-cased.
std::string DecodeLinkText(std::string_view text);

// The page an ordinary address names: the address without its first 13
// bytes, decoded; empty for an address of 13 bytes or fewer.
std::string CurrentPageOf(std::string_view address);

// Whether `address` holds the command marker, in any letter case: a command
// address, which the view never follows.
bool IsCommandAddress(std::string_view address);

// What the before-navigate handler does with `address`.
LinkDecision DecideLinkAddress(std::string_view address);

// Whether the page at `page_address` is one of the book's own: served from
// memory ("http://ebook/..." in any letter case) or lying under
// `base_location` (the book folder's address, ending in "/"). Only such
// pages may run viewer commands; a page from elsewhere could otherwise make
// the viewer open files on the reader's machine.
bool IsBookOwnPage(std::string_view page_address, std::string_view base_location);

// ---------------------------------------------------------------------------
// OPEN#: what the desktop is asked to open.

// Where the drive placeholders of an OPEN# argument lead on this system.
struct OpenPlaces {
  std::string viewer_mount_point;  // "$DRV$": the file system holding the viewer
  std::string windows_root = "/";  // "$WIN$": the root folder
  std::string current_folder;      // what relative names are resolved against
};

struct OpenTarget {
  enum class Kind {
    kNothing,  // an empty argument: nothing to open
    kAddress,  // an address with a scheme, handed over as it is
    kFile,     // an absolute path on this machine
  };
  Kind kind = Kind::kNothing;
  std::string value;
};

// Every "$DRV$", then every "$WIN$", of an upper-cased argument replaced
// (each replacement ends in "/", so "$DRV$\SETUP.EXE" and "$DRV$SETUP.EXE"
// both lead under the mount point).
std::string ReplaceDrivePlaceholders(std::string_view argument, const OpenPlaces& places);

// The decoded argument of OPEN# as a target: an address ("HTTP://..." and
// the like: a scheme of two or more characters, then ":") goes as it is
// with only its scheme lower-cased, since desktops look handlers up by the
// lower-case scheme; anything else is a path whose backslashes are folder
// separators, made absolute against the current folder and resolved with
// platform::ResolvePathIgnoringCase. A path whose file is missing but for
// a "#" and what follows (a place in a page) is that file's file://
// address, with the place as its fragment.
OpenTarget ResolveOpenArgument(std::string_view decoded_argument, const OpenPlaces& places);

}  // namespace onebook::navigation
