// Pages of a book were written for a file system that ignores letter case,
// and the book stores its names in capitals: a page asking for
// "images/pic.png" means the extracted file IMAGES/PIC.PNG, and an OPEN#
// link asking for "DOCS\READ ME.TXT" means the reader's docs/Read Me.txt.
// These find the name on disk that a name differing in letter case means.
//
// One rule decides everywhere: a name that exists as written is taken as
// written; otherwise, of the names in its folder that equal it with ASCII
// letters folded, the lowest in byte order is taken, so that the answer
// never depends on the order a folder happens to list its names in.
//
// Every look at the disk goes through the platform's table of calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace onebook::platform {

// The name inside `folder` that `name` means under the rule above; nothing
// when no name fits or the folder cannot be read.
std::optional<std::string> NameIgnoringCase(const std::string& folder, std::string_view name);

// `relative` ("/"-separated, not encoded) inside `folder`, with each piece
// replaced by the name it means. Empty pieces and "." are dropped. Nothing
// when a piece means no name, or when a piece is "..".
std::optional<std::string> FindRealCasePath(const std::string& folder, std::string_view relative);

// `path` (absolute) as it exists on disk: each component that does not exist
// as written replaced by the name it means. "." and ".." are kept as
// written; empty components are dropped. From the first component that
// means no name on, the rest stays as written. Never throws.
std::string ResolvePathIgnoringCase(std::string_view path);

// Whether `path` names something on disk exactly as written (a symbolic
// link counts as itself); never for a path holding a NUL byte.
bool ExistsAsWritten(const std::string& path);

}  // namespace onebook::platform
