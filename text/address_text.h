// Small helpers for addresses and paths as text: percent coding, the
// folder and file parts of a path, a path's "." and ".." parts applied, and
// the scheme of an address. Nothing here looks at the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace onebook::text {

// "%" and two upper-case hexadecimal digits for `byte`, appended to `out`.
void AppendPercentEscape(std::string& out, unsigned char byte);

// A path as it goes into a file:// address: every byte but the unreserved
// ones (letters, digits, "-", ".", "_", "~") and "/" percent-encoded.
std::string PercentEncodePath(std::string_view path);

// Every "%" followed by two hexadecimal digits turned into its byte; a "%"
// that is not followed so stays as written.
std::string PercentDecode(std::string_view text);
// The same, but nothing when any "%" is not followed by two hexadecimal
// digits.
std::optional<std::string> PercentDecodeStrict(std::string_view text);

// The folder part of a "/"-separated path: "." when there is no "/", "/"
// for a file in the root folder.
std::string FolderOf(std::string_view path);
// What follows the last "/", or the whole path when it has none.
std::string FileNameOf(std::string_view path);
// `name` inside `folder`: joined by one "/" unless the folder ends in one.
std::string JoinPath(std::string_view folder, std::string_view name);
// `path` with "\" read as "/", and "." parts and empty parts dropped; ".."
// parts climb. Nothing when ".." climbs above the start.
std::optional<std::string> NormalizePath(std::string_view path);

// The scheme of an address as written, without its ":": a letter, then
// letters, digits, "+", "-" or ".". Empty when the address has none. A
// scheme of one letter may be a drive ("C:\..."); callers that must tell
// them apart look at its length.
std::string_view SchemeOf(std::string_view address);

}  // namespace onebook::text
