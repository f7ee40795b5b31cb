// A shared object loaded from bytes in memory, never from a file on disk.
//
// The viewer carries its window front ends inside its own executable. One
// is written into an anonymous memory file (memfd_create) and opened with
// dlopen through /proc/self/fd/N: the system's loader then maps it and
// resolves its needs (GTK, WebKit) as for any library, and nothing is left
// on disk, whatever way the program ends. Where the machine lacks a library
// the front end needs, dlopen fails and the front end counts as not loaded.
//
// The system calls go through one narrow table that a test can replace.
// LibraryHold, below, holds a library of the system's the same way.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>

namespace onebook::platform {

struct MemoryLibraryCallTable {
  int (*memfd_create)(const char* name, unsigned int flags);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  void* (*dlopen)(const char* path, int flags);
  char* (*dlerror)();
  void* (*dlsym)(void* handle, const char* name);
  int (*dlclose)(void* handle);
};

// The table in force. Tests may overwrite entries; RestoreMemoryLibraryCalls()
// puts the real ones back.
MemoryLibraryCallTable& MemoryLibraryCalls();
void RestoreMemoryLibraryCalls();

// A shared object loaded (or not) from memory. A loaded one stays in the
// process until it ends, its memory file open (close-on-exec): a window
// toolkit cannot be unloaded safely.
class MemoryLibrary {
 public:
  // Loads the shared object `bytes`; `name` shows in /proc/PID/maps and in
  // reasons. Never throws for a library that cannot load: loaded() is false
  // and reason() says why (the loader's own message).
  static MemoryLibrary Load(std::span<const unsigned char> bytes, const std::string& name);

  bool loaded() const { return handle_ != nullptr; }
  const std::string& reason() const { return reason_; }
  // The address of an exported symbol, or nullptr when the library is not
  // loaded or does not export it.
  void* Symbol(const char* symbol) const;

 private:
  void* handle_ = nullptr;
  std::string reason_;
};

// A library of the system's, loaded by its name as the loader finds it and
// held while this lives. What a front end needs most is held so before the
// front end is unpacked: where the machine lacks it, nothing more is done;
// where it has it, the front end finds it loaded already.
class LibraryHold {
 public:
  // Never throws: loaded() is false where the library cannot load, and
  // reason() says why (the loader's own message).
  static LibraryHold Load(const char* name);

  LibraryHold() = default;
  LibraryHold(LibraryHold&& other) noexcept;
  LibraryHold& operator=(LibraryHold&& other) noexcept;
  ~LibraryHold();

  bool loaded() const { return handle_ != nullptr; }
  const std::string& reason() const { return reason_; }

 private:
  void* handle_ = nullptr;
  std::string reason_;
};

}  // namespace onebook::platform
