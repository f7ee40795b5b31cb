// Pages of a book were written for a file system that ignores letter case,
// and the book stores its names in capitals: a page asking for
// "images/pic.png" means the extracted file IMAGES/PIC.PNG. This finds the
// file a file:// address inside the book folder means when the address
// differs from it in letter case only.
//
// Self-contained (plain POSIX, no table of calls): the web process's
// extension uses it too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace onebook::platform {

// `relative` ("/"-separated, not encoded) inside `folder`, with each piece
// replaced by the name that is there: the exact name when it exists,
// otherwise the first name equal to it with ASCII letters folded. Nothing
// when a piece has no match, or when a piece is "..".
std::optional<std::string> FindRealCasePath(const std::string& folder, std::string_view relative);

// For a file:// `address` under `folder_address` (a folder address ending
// with "/") that names no file as written, the address of the file it
// means, query and fragment kept. Nothing when the address is outside the
// folder, names a file as it stands, or means none.
std::optional<std::string> RealCaseAddress(std::string_view folder_address, std::string_view address);

}  // namespace onebook::platform
