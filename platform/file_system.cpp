/*
 * Wraps file operations so that each goes through a replaceable table of system calls and most
 * failures surface as FileError. Descriptors are held by FileDescriptor, which the folder, lock
 * and writer code builds on to release them when an exception passes. Folder work runs relative to
 * an open descriptor, so a path renamed meanwhile does not redirect it. The table is one unguarded
 * global, so entries must not be swapped while another thread makes calls.
 */
#include "platform/file_system.h"

#include "text/address_text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace onebook::platform {
namespace {

// The C library's open and openat are variadic and do not fit the table's fixed signatures, so
// lambdas pass the mode on. Designated initialisers must keep the order in which the struct
// declares its members.
const SystemCallTable kRealSystemCalls = {
    .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    .openat = [](int dir_fd, const char* path, int flags,
                 mode_t mode) { return ::openat(dir_fd, path, flags, mode); },
    .close = ::close,
    .read = ::read,
    .pread = ::pread,
    .write = ::write,
    .fstat = ::fstat,
    .fsync = ::fsync,
    .fchmod = ::fchmod,
    .mkdirat = ::mkdirat,
    .renameat = ::renameat,
    .unlinkat = ::unlinkat,
    .fstatat = ::fstatat,
    .flock = ::flock,
    .fdopendir = ::fdopendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
    .chdir = ::chdir,
    .mmap = ::mmap,
    .munmap = ::munmap,
    .readlink = ::readlink,
    .mkdtemp = ::mkdtemp,
};

SystemCallTable g_system_calls = kRealSystemCalls;

[[noreturn]] void ThrowFileError(const std::string& action, const std::string& path) {
  // Saved first, because building the message may itself change errno. Callers must therefore come
  // here straight after the failed call.
  int error_number = errno;
  throw FileError(action + " \"" + path + "\": " + std::strerror(error_number), error_number);
}


void WriteAll(int fd, std::span<const unsigned char> bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t written = g_system_calls.write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("cannot write", path);
    }
    // write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // remaining 6.
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
}

}  // namespace

FileError::FileError(const std::string& what, int error_number)
    : std::runtime_error(what), error_number_(error_number) {}

SystemCallTable& SystemCalls() { return g_system_calls; }
void RestoreSystemCalls() { g_system_calls = kRealSystemCalls; }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without this test, assigning an object to itself would close the descriptor and then keep its
  // number.
  if (this != &other) {
    if (fd_ >= 0) g_system_calls.close(fd_);
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  // A failing close goes unnoticed here. Code that must know of it closes the released descriptor
  // itself, as CreateFileAt and Commit do.
  if (fd_ >= 0) g_system_calls.close(fd_);
}

FileDescriptor OpenFolder(const std::string& path) {
  int fd = g_system_calls.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) ThrowFileError("cannot open folder", path);
  return FileDescriptor(fd);
}

FileDescriptor OpenFolderAt(int dir_fd, const std::string& name) {
  int fd = g_system_calls.openat(dir_fd, name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) ThrowFileError("cannot open folder", name);
  return FileDescriptor(fd);
}

FileDescriptor ForceFolderAt(int dir_fd, const std::string& name, mode_t mode) {
  // EEXIST says only that the name is taken. OpenFolderAt then refuses a file or a link, and a
  // folder already there keeps its mode.
  if (g_system_calls.mkdirat(dir_fd, name.c_str(), mode) != 0 && errno != EEXIST)
    ThrowFileError("cannot create folder", name);
  return OpenFolderAt(dir_fd, name);
}

FileDescriptor CreateFolderAt(int dir_fd, const std::string& name, mode_t mode) {
  // Under umask 022 a mode of 0775 arrives as 0755 here, and the fchmod below restores 0775.
  if (g_system_calls.mkdirat(dir_fd, name.c_str(), mode) != 0) ThrowFileError("cannot create folder", name);
  FileDescriptor folder = OpenFolderAt(dir_fd, name);
  // mkdir's mode passes through the umask; the caller's mode is the one meant.
  if (g_system_calls.fchmod(folder.get(), mode) != 0) ThrowFileError("cannot set the mode of", name);
  return folder;
}

std::vector<std::string> ListFolder(int dir_fd) {
  // fdopendir takes over the descriptor it is given: hand it a fresh one
  // of the same folder, with a reading position of its own.
  int own = g_system_calls.openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (own < 0) ThrowFileError("cannot read folder", ".");
  // Once this succeeds the stream owns `own` and closedir closes it; until then it has to be
  // closed by hand.
  DIR* folder = g_system_calls.fdopendir(own);
  if (folder == nullptr) {
    g_system_calls.close(own);
    ThrowFileError("cannot read folder", ".");
  }
  // All names are gathered before returning, so RemoveFolderTreeAt can delete entries without
  // disturbing a listing in progress.
  std::vector<std::string> names;
  while (struct dirent* entry = g_system_calls.readdir(folder)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  g_system_calls.closedir(folder);
  return names;
}

bool RemoveFolderTreeAt(int dir_fd, const std::string& name) {
  struct stat info {};
  if (g_system_calls.fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // A link counts as no folder, thanks to the flag above, so the link itself is unlinked.
  if (!S_ISDIR(info.st_mode)) return g_system_calls.unlinkat(dir_fd, name.c_str(), 0) == 0;
  bool all_removed = true;
  try {
    // O_NOFOLLOW: should the folder have been swapped for a link since the
    // look above, opening it fails instead of walking somewhere else.
    FileDescriptor folder = OpenFolderAt(dir_fd, name);
    // The recursive call stands left of && so that it runs even after an earlier failure. One
    // descriptor stays open for each level of depth.
    for (const std::string& inner : ListFolder(folder.get()))
      all_removed = RemoveFolderTreeAt(folder.get(), inner) && all_removed;
  } catch (const FileError&) {
    return false;
  }
  // Tried even when something inside remained. The system then refuses to remove the non-empty
  // folder, and the result is false.
  return g_system_calls.unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0 && all_removed;
}

FileLock::FileLock(const std::string& lock_path) {
  fd_ = FileDescriptor(
      g_system_calls.open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd_) ThrowFileError("cannot open lock file", lock_path);
  // Waits as long as another holder keeps the lock; a signal merely restarts the wait. If this
  // throws, fd_ is already built and closes itself.
  while (g_system_calls.flock(fd_.get(), LOCK_EX) != 0)
    if (errno != EINTR) ThrowFileError("cannot lock", lock_path);
}

FileIdentity CreateFileAt(int dir_fd, const std::string& name, std::span<const unsigned char> bytes,
                          mode_t mode) {
  // O_EXCL: never an existing file, never through a link of any kind, and
  // no open of a FIFO that would wait for a reader.
  FileDescriptor fd(g_system_calls.openat(
      dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd) ThrowFileError("cannot create file", name);
  struct stat info {};
  if (g_system_calls.fstat(fd.get(), &info) != 0) ThrowFileError("cannot examine", name);
  WriteAll(fd.get(), bytes, name);
  // Some file systems report a failed write only at close, so the result is checked. release()
  // comes first to keep the destructor from closing the same number again.
  if (g_system_calls.close(fd.release()) != 0) ThrowFileError("cannot write", name);
  return {info.st_dev, info.st_ino};
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, mode_t mode)
    : path_(path), mode_(mode) {
  // A random name in the target's own folder, so the final rename never
  // crosses file systems; O_EXCL makes sure it is ours.
  std::random_device random;
  // Only a name already taken leads to another try; any other error throws at once. The file stays
  // at mode 0600 until Commit.
  for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
    char suffix[32];
    // A random value of 42 turns "a/book" into "a/book.0000002a.tmp".
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    temporary_path_ = path_ + suffix;
    fd_ = FileDescriptor(g_system_calls.open(temporary_path_.c_str(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd_ && errno != EEXIST) ThrowFileError("cannot create file", temporary_path_);
  }
  if (!fd_) ThrowFileError("cannot create file", temporary_path_);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_) {
    // Assigning an empty descriptor closes the file before its name is removed.
    fd_ = FileDescriptor();
    g_system_calls.unlinkat(AT_FDCWD, temporary_path_.c_str(), 0);
  }
}

void AtomicFileWriter::Write(std::span<const unsigned char> bytes) {
  WriteAll(fd_.get(), bytes, temporary_path_);
}

void AtomicFileWriter::Commit() {
  // The mode is set on the descriptor, past the umask, as the caller asked.
  if (g_system_calls.fchmod(fd_.get(), mode_) != 0)
    ThrowFileError("cannot set the mode of", temporary_path_);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (g_system_calls.fsync(fd_.get()) != 0) ThrowFileError("cannot write", temporary_path_);
  if (g_system_calls.close(fd_.release()) != 0) ThrowFileError("cannot write", temporary_path_);
  if (g_system_calls.renameat(AT_FDCWD, temporary_path_.c_str(), AT_FDCWD, path_.c_str()) != 0)
    ThrowFileError("cannot replace", path_);
  // Set as soon as the rename succeeds, since the temporary name is gone and the destructor has
  // nothing left to remove.
  committed_ = true;
  // Make the rename itself durable.
  FileDescriptor folder(g_system_calls.open(text::FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY, 0));
  // The new file is already in place, so a failure to sync the folder is not reported.
  if (folder) g_system_calls.fsync(folder.get());
}

std::string UserTemporaryFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  // A relative value is ignored. Trailing slashes are then cut, "/var/tmp//" becoming "/var/tmp",
  // but a lone "/" is kept.
  std::string folder = (tmpdir != nullptr && tmpdir[0] == '/') ? tmpdir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string UserCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] == '/' ? std::string(home) + "/.cache" : std::string();
}

PrivateFolder::PrivateFolder(const std::string& prefix) {
  // mkdtemp needs the six X characters at the very end and overwrites them in place, so `pattern`
  // holds the real name afterwards.
  std::string pattern = text::JoinPath(UserTemporaryFolder(), prefix + "XXXXXX");
  // mkdtemp makes the folder with mode 0700 and a name no one else holds.
  if (g_system_calls.mkdtemp(pattern.data()) == nullptr) ThrowFileError("cannot create folder", pattern);
  path_ = std::move(pattern);
}

PrivateFolder::~PrivateFolder() {
  // An exception leaving a destructor would end the program, so a parent folder that cannot be
  // opened is passed over.
  try {
    FileDescriptor parent = OpenFolder(text::FolderOf(path_));
    RemoveFolderTreeAt(parent.get(), text::FileNameOf(path_));
  } catch (const FileError&) {
  }
}

std::string OwnProgramPath() {
  std::string path(4096, '\0');
  ssize_t length = g_system_calls.readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no terminating zero and returns -1 on failure, so the length alone decides what
  // is kept.
  path.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return path;
}

std::string MountPointOf(const std::string& path) {
  std::error_code error;
  // The search starts at the containing folder, so `path` itself need not exist. With a disk
  // mounted at /media/usb, "/media/usb/books/a" starts at /media/usb/books, climbs to /media/usb
  // and stops because /media is on another device.
  std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
  if (error) return "/";
  struct stat info {};
  if (g_system_calls.fstatat(AT_FDCWD, folder.c_str(), &info, 0) != 0) return "/";
  const dev_t device = info.st_dev;
  // Climb while the parent lies on the same device: the last folder reached
  // is where this file system is mounted.
  while (folder.has_relative_path()) {
    std::filesystem::path parent = folder.parent_path();
    if (g_system_calls.fstatat(AT_FDCWD, parent.c_str(), &info, 0) != 0 || info.st_dev != device) break;
    folder = parent;
  }
  return folder.string();
}

std::string ReadWholeFile(const std::string& path) {
  FileDescriptor fd(g_system_calls.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (!fd) ThrowFileError("cannot open", path);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t count = g_system_calls.read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("cannot read", path);
    }
    // Reading up to a count of 0 finds the end without asking for the file's size beforehand.
    if (count == 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
  }
  return bytes;
}

}  // namespace onebook::platform
