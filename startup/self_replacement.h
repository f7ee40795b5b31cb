// The self-replacement start: a copy of the viewer named temp0a0.exe (any
// letter case), started with the path of another copy, puts its own bytes
// in that file once no program runs from it any more and restarts it with
// "deltemp"; that start removes the copy again and then goes on as usual.
//
// A running program's file can be deleted on Linux, so the copy does not
// wait for the file to become deletable: it waits until no process runs
// from it, within a bound, and then renames a complete new file into
// place, so that the file is always either the whole old one or the whole
// new one.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace onebook::startup {

inline constexpr std::string_view kCleanUpArgument = "deltemp";  // exact letter case
inline constexpr std::string_view kReplacementCopyName = "temp0a0.exe";

// Whether a file name (no folder) is the copy's, in any letter case.
bool IsReplacementCopyName(std::string_view file_name);

struct SelfReplacementOptions {
  std::chrono::milliseconds retry_interval{10};
  // How long the copy waits for the programs running from the target to end.
  std::chrono::milliseconds wait_limit{std::chrono::seconds(30)};
  // How long a "deltemp" start keeps trying to remove the copy.
  std::chrono::milliseconds clean_up_limit{std::chrono::seconds(2)};
  // Starts `program` with the one argument; the default spawns it and does
  // not wait for it.
  std::function<void(const std::string& program, const std::string& argument)> start_program;
};

struct SelfReplacementOutcome {
  bool end_program = false;  // copy mode: the start ends here
  std::string message;       // what the reader is told, when anything
};

// The whole check for a program running from `program_path` with command-line
// argument 1 `argument1` (empty when none): makes the program's folder the
// current folder, removes a finished copy when argument 1 is "deltemp", and
// in copy mode replaces the file argument 1 names.
SelfReplacementOutcome RunSelfReplacementCheck(const std::string& program_path, const std::string& argument1,
                                               const SelfReplacementOptions& options = {});

// Whether a process other than this one runs from the file at `path`
// (compared by device and inode through /proc/<pid>/exe). Processes this
// user may not inspect are not seen.
bool ProcessRunsFrom(const std::string& path);

// Copy mode's work: waits (bounded) until no process runs from `target`,
// then replaces it with `bytes`, keeping its permission bits and making it
// writable for its owner, and starts it with "deltemp". Throws
// platform::FileError (target untouched) when the target is missing, not a
// regular file, still in use at the limit, or cannot be written.
void ReplaceProgramFile(const std::string& target, std::string_view bytes, const SelfReplacementOptions& options);

// "deltemp" start: removes every copy (temp0a0.exe in any letter case) from
// `folder`, except the file `program_path` itself runs from; retries within
// the bound; a copy already gone counts as removed. Returns whether none is
// left.
bool RemoveReplacementCopies(const std::string& folder, const std::string& program_path,
                             const SelfReplacementOptions& options);

}  // namespace onebook::startup
