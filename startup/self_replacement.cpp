#include "startup/self_replacement.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <thread>

#include "archive/entry_format.h"
#include "platform/file_system.h"
#include "text/address_text.h"
#include "text/ascii.h"

extern char** environ;

namespace onebook::startup {
namespace {

using Clock = std::chrono::steady_clock;


bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool StatFollowing(const std::string& path, struct stat& info) {
  return platform::SystemCalls().fstatat(AT_FDCWD, path.c_str(), &info, 0) == 0;
}

void SpawnDetached(const std::string& program, const std::string& argument) {
  std::string program_copy = program;
  std::string argument_copy = argument;
  char* arguments[] = {program_copy.data(), argument_copy.data(), nullptr};
  pid_t child = 0;
  // The result is not examined: the copy ends either way, and a restart
  // that failed leaves the new file in place for the reader to start.
  posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ);
}

bool IsProcessNumber(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), text::IsAsciiDigit);
}

}  // namespace

bool IsReplacementCopyName(std::string_view file_name) {
  return text::EqualIgnoringAsciiCase(file_name, kReplacementCopyName);
}

bool ProcessRunsFrom(const std::string& path) {
  struct stat target {};
  if (!StatFollowing(path, target)) return false;
  platform::FileDescriptor processes = platform::OpenFolder("/proc");
  std::string own = std::to_string(getpid());
  for (const std::string& name : platform::ListFolder(processes.get())) {
    if (!IsProcessNumber(name) || name == own) continue;
    struct stat running {};
    // Following the exe link reaches the very file the process was started
    // from, even when that file has been renamed or replaced since.
    if (platform::SystemCalls().fstatat(processes.get(), (name + "/exe").c_str(), &running, 0) == 0 &&
        SameFile(running, target))
      return true;
  }
  return false;
}

void ReplaceProgramFile(const std::string& target, std::string_view bytes, const SelfReplacementOptions& options) {
  if (target.empty()) throw platform::FileError("No file to replace was named.", 0);
  struct stat before {};
  if (platform::SystemCalls().fstatat(AT_FDCWD, target.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
    throw platform::FileError("cannot replace \"" + target + "\": " + std::strerror(errno), errno);
  if (!S_ISREG(before.st_mode))
    throw platform::FileError("cannot replace \"" + target + "\": not a regular file", 0);

  auto deadline = Clock::now() + options.wait_limit;
  while (ProcessRunsFrom(target)) {
    if (Clock::now() >= deadline)
      throw platform::FileError("\"" + target + "\" is still running; it was not replaced.", EBUSY);
    std::this_thread::sleep_for(options.retry_interval);
  }

  // The new file is complete before it takes the target's name; a
  // read-only target becomes writable for its owner, as it is replaced.
  mode_t mode = (before.st_mode & 0777) | S_IWUSR;
  platform::AtomicFileWriter writer(target, mode);
  writer.Write(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  writer.Commit();

  if (options.start_program)
    options.start_program(target, std::string(kCleanUpArgument));
  else
    SpawnDetached(target, std::string(kCleanUpArgument));
}

bool RemoveReplacementCopies(const std::string& folder, const std::string& program_path,
                             const SelfReplacementOptions& options) {
  struct stat own {};
  bool know_own = StatFollowing(program_path, own);
  auto deadline = Clock::now() + options.clean_up_limit;
  for (;;) {
    bool all_gone = true;
    try {
      platform::FileDescriptor dir = platform::OpenFolder(folder);
      for (const std::string& name : platform::ListFolder(dir.get())) {
        if (!IsReplacementCopyName(name)) continue;
        struct stat info {};
        if (platform::SystemCalls().fstatat(dir.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A program started as the copy with "deltemp" must not remove itself.
        if (!S_ISREG(info.st_mode) || (know_own && SameFile(info, own))) continue;
        if (platform::SystemCalls().unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT) all_gone = false;
      }
    } catch (const platform::FileError&) {
      all_gone = false;
    }
    if (all_gone) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(options.retry_interval);
  }
}

SelfReplacementOutcome RunSelfReplacementCheck(const std::string& program_path, const std::string& argument1,
                                               const SelfReplacementOptions& options) {
  SelfReplacementOutcome outcome;
  std::string folder = text::FolderOf(program_path);
  platform::SystemCalls().chdir(folder.c_str());
  // A copy that cannot be removed is left; the book still opens.
  if (argument1 == kCleanUpArgument) RemoveReplacementCopies(folder, program_path, options);
  if (!IsReplacementCopyName(text::FileNameOf(program_path))) return outcome;

  outcome.end_program = true;
  try {
    std::string own_bytes = platform::ReadWholeFile(program_path);
    ReplaceProgramFile(argument1, own_bytes, options);
  } catch (const platform::FileError& error) {
    outcome.message = error.what();
  }
  return outcome;
}

}  // namespace onebook::startup
