// How the name in an address finds an entry of the book or, in book-folder
// mode, the file extracted from it. One rule holds wherever the viewer turns
// an address into an entry or a file: the page protocol, book-folder mode's
// letter-case correction, the contents tree's matching of the page shown,
// and the builder's check of the contents' page names.
//
// A fragment ("#" and everything after it) is never part of a name: it is
// a place inside the page, for the web view to scroll to, so "b.htm#x"
// means the entry B.HTM. (Link commands, which live in the fragment, are
// recognised before any address gets here.) Of the rest:
//
//   1. The name as written, with each "%20" turned into a space: what books
//      have always been made for, so an entry of exactly that name is the
//      one found, as it always was.
//   2. Only when nothing has that name: the name without its query ("?" and
//      everything after it), with every "%XX" decoded. Site generators add
//      "?v=3" to style sheets and scripts, and browsers escape every byte
//      outside ASCII, so "style.css?v=3" finds STYLE.CSS and "caf%C3%A9.png"
//      the entry stored as the UTF-8 bytes of "CAFé.PNG".
//
// Letter case is left to whoever looks the names up: the archive and the
// book folder both compare ASCII letters folded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace onebook::protocol {

// The names `written` (the part of an address that names an entry, relative
// to the book's base) means, in the order they are tried: the first form
// above, then the second when it differs, both without the fragment. A
// "%" not followed by two hexadecimal digits stays as written. A decoded
// name holding a NUL byte, which no entry or file name has, is not tried.
std::vector<std::string> EntryNamesToTry(std::string_view written);

// What `find` gives for the first of those names that it finds: `find`
// takes a name and answers with something that tests true when found (an
// optional, a pointer, a bool); the empty answer when none is found.
template <typename Find>
auto FindUnderEntryNames(std::string_view written, Find&& find) -> decltype(find(std::string())) {
  for (const std::string& name : EntryNamesToTry(written))
    if (auto found = find(name)) return found;
  return {};
}

// Book-folder mode. For a file:// `address` under `folder_address` (the book
// folder's address, ending with "/") that the web view cannot load as it
// stands, the address of the file it means: the path after the folder is
// looked up under the names above, each piece in any letter case
// (platform::FindRealCasePath); query and fragment are kept. Nothing when
// the address is outside the folder, names a file as it stands, or means
// none. No name ever leads out of the folder: a ".." piece, decoded or not,
// means no file.
std::optional<std::string> RealCaseAddress(std::string_view folder_address, std::string_view address);

// Book-folder mode. For a file:// `address` under `folder_address` that
// names no file of the folder, as written or under any of the names above
// in any letter case: the page's name (the last of the names above), for
// the notice that the book holds no such page. Nothing when the address is
// outside the folder, is the folder's own, or names a file.
std::optional<std::string> MissingFolderPage(std::string_view folder_address, std::string_view address);

}  // namespace onebook::protocol
