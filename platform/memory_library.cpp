#include "platform/memory_library.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_system.h"

namespace onebook::platform {
namespace {

int RealMemfdCreate(const char* name, unsigned int flags) { return ::memfd_create(name, flags); }
char* RealDlerror() { return ::dlerror(); }

const MemoryLibraryCallTable kRealCalls = {RealMemfdCreate, ::write, ::dlopen, RealDlerror, ::dlsym, ::dlclose};
MemoryLibraryCallTable g_calls = kRealCalls;

// Writes every byte, or says why not.
bool WriteAll(int fd, std::span<const unsigned char> bytes, std::string* reason) {
  while (!bytes.empty()) {
    ssize_t written = g_calls.write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      *reason = written < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

MemoryLibraryCallTable& MemoryLibraryCalls() { return g_calls; }
void RestoreMemoryLibraryCalls() { g_calls = kRealCalls; }

MemoryLibrary MemoryLibrary::Load(std::span<const unsigned char> bytes, const std::string& name) {
  MemoryLibrary library;
  // Close-on-exec: a program the front end starts (the desktop's handler, a
  // copy of the book) must not inherit it.
  FileDescriptor memory(g_calls.memfd_create(name.c_str(), MFD_CLOEXEC));
  if (!memory) {
    library.reason_ = name + ": cannot make a memory file: " + std::strerror(errno);
    return library;
  }
  std::string why;
  if (!WriteAll(memory.get(), bytes, &why)) {
    library.reason_ = name + ": cannot write the memory file: " + why;
    return library;
  }
  // RTLD_NODELETE: see the class.
  std::string path = "/proc/self/fd/" + std::to_string(memory.get());
  library.handle_ = g_calls.dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library.handle_ == nullptr) {
    const char* error = g_calls.dlerror();
    library.reason_ = name + ": " + (error != nullptr ? error : "the loader refused it");
    return library;
  }
  // The loader knows the library by that path: were the descriptor closed,
  // the next memory file would get its number, and dlopen would answer
  // for the new path with this library again. A loaded library keeps its
  // descriptor for as long as it stays, which is until the process ends.
  static_cast<void>(memory.release());
  return library;
}

void* MemoryLibrary::Symbol(const char* symbol) const {
  return handle_ != nullptr ? g_calls.dlsym(handle_, symbol) : nullptr;
}

LibraryHold LibraryHold::Load(const char* name) {
  LibraryHold hold;
  // Bound lazily, as a program linked with it would be: a name of the
  // library's own is looked up when first called, not all at the start.
  hold.handle_ = g_calls.dlopen(name, RTLD_LAZY | RTLD_LOCAL);
  if (hold.handle_ == nullptr) {
    const char* error = g_calls.dlerror();
    hold.reason_ = error != nullptr ? error : std::string(name) + ": the loader refused it";
  }
  return hold;
}

LibraryHold::LibraryHold(LibraryHold&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), reason_(std::move(other.reason_)) {}

LibraryHold& LibraryHold::operator=(LibraryHold&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) g_calls.dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    reason_ = std::move(other.reason_);
  }
  return *this;
}

LibraryHold::~LibraryHold() {
  if (handle_ != nullptr) g_calls.dlclose(handle_);
}

}  // namespace onebook::platform
