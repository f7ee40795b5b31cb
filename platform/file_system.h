// The operating system behind one narrow table of calls.
//
// Every call of the display-free core that touches the file system goes
// through SystemCalls(): opening, reading, writing, mapping and examining
// files, making, listing and removing folders, locks, the program's own
// path and the current folder. A test can swap one entry for a stub that
// fails (a write refused, a folder that cannot be made) and watch how the
// caller copes.
//
// Not covered: the window layer's files, which GTK and WebKit open
// themselves, and the onebook command's walk of a source folder
// (std::filesystem), which reads what an author hands it.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <compare>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace onebook::platform {

// A failed system call, carrying the text a reader sees: what was being done,
// to which path, and the system's own reason.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& what, int error_number);
  int error_number() const { return error_number_; }

 private:
  int error_number_;
};

struct SystemCallTable {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*openat)(int dir_fd, const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*fstat)(int fd, struct stat* info);
  int (*fsync)(int fd);
  int (*fchmod)(int fd, mode_t mode);
  int (*mkdirat)(int dir_fd, const char* path, mode_t mode);
  int (*renameat)(int old_dir_fd, const char* old_path, int new_dir_fd, const char* new_path);
  int (*unlinkat)(int dir_fd, const char* path, int flags);
  int (*fstatat)(int dir_fd, const char* path, struct stat* info, int flags);
  int (*flock)(int fd, int operation);
  DIR* (*fdopendir)(int fd);
  struct dirent* (*readdir)(DIR* folder);
  int (*closedir)(DIR* folder);
  int (*chdir)(const char* path);
  void* (*mmap)(void* address, size_t length, int protection, int flags, int fd, off_t offset);
  int (*munmap)(void* address, size_t length);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  char* (*mkdtemp)(char* pattern);
};

// The table in force. Tests may overwrite entries; RestoreSystemCalls() puts
// the real ones back.
SystemCallTable& SystemCalls();
void RestoreSystemCalls();

// Owns one file descriptor.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Opens a folder for the *at() calls below; follows no symbolic link in the
// last component.
FileDescriptor OpenFolder(const std::string& path);
FileDescriptor OpenFolderAt(int dir_fd, const std::string& name);

// Makes the folder `name` inside dir_fd unless a folder of that name is there
// already, and opens it. A symbolic link in its place is refused.
FileDescriptor ForceFolderAt(int dir_fd, const std::string& name, mode_t mode = 0755);

// Makes the folder `name` inside dir_fd, which must not exist yet in any
// form (a folder, a file or a symbolic link of that name all fail with
// EEXIST), and opens it with exactly `mode`, whatever the umask says.
FileDescriptor CreateFolderAt(int dir_fd, const std::string& name, mode_t mode);

// Removes `name` inside dir_fd with everything below it. A symbolic link is
// removed as a link, never followed, wherever it stands in the tree. Goes
// on past what it cannot remove and returns whether everything went.
bool RemoveFolderTreeAt(int dir_fd, const std::string& name);

// The names inside an open folder, "." and ".." left out. dir_fd stays open
// and owned by the caller.
std::vector<std::string> ListFolder(int dir_fd);

// Holds an exclusive advisory lock (flock) on a lock file for as long as it
// lives, so that the read-change-replace of a shared file by two processes
// is serialised. The lock file is created (mode 0600) when missing and is
// never followed through a symbolic link.
class FileLock {
 public:
  explicit FileLock(const std::string& lock_path);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  FileDescriptor fd_;  // closing it releases the lock
};

// Which file a name leads to: two names of one file (hard links) have the
// same identity.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Creates the regular file `name` inside dir_fd, new, with exactly `bytes`,
// and returns its identity. The name must be free: whatever stands there
// already (a file, a hard link to one, a symbolic link, a FIFO, a folder)
// fails with EEXIST and is neither opened nor changed.
FileIdentity CreateFileAt(int dir_fd, const std::string& name, std::span<const unsigned char> bytes,
                          mode_t mode = 0644);

// Writes `path` so that a reader sees either the old file or the whole new
// one: the bytes go to a temporary file in the same folder, which is flushed
// and renamed over `path`. On failure the temporary file is removed and
// `path` is untouched.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::string& path, mode_t mode = 0644);
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();  // removes the temporary file unless Commit() ran

  void Write(std::span<const unsigned char> bytes);
  const std::string& temporary_path() const { return temporary_path_; }
  void Commit();

 private:
  std::string path_;
  std::string temporary_path_;
  mode_t mode_;
  FileDescriptor fd_;
  bool committed_ = false;
};

// The current user's folder for temporary files: $TMPDIR when it names an
// absolute path, otherwise /tmp. No trailing "/".
std::string UserTemporaryFolder();

// The current user's folder for caches: $XDG_CACHE_HOME when it names an
// absolute path, otherwise $HOME/.cache; empty when neither is known.
std::string UserCacheFolder();

// A folder of a fresh name and mode 0700 inside the user's temporary folder,
// for one run's private files; removed with everything in it when this goes.
class PrivateFolder {
 public:
  // The folder's name is `prefix` followed by six random characters.
  // Throws FileError when it cannot be made.
  explicit PrivateFolder(const std::string& prefix);
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder();  // what cannot be removed stays; nothing to tell

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The running program's own file, as the system started it; empty when it
// cannot be told.
std::string OwnProgramPath();

// The mount point of the file system that holds `path`: the highest folder
// above it on the same device. "/" when nothing better can be found.
std::string MountPointOf(const std::string& path);

// Reads a whole (small) file; used for source files of a book.
std::string ReadWholeFile(const std::string& path);

}  // namespace onebook::platform
