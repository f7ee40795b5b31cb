/*
 * Maps one regular file for reading and serves its bytes either through the mapping or as copies
 * in a caller's buffer. The constructor fills size, mapping and descriptor in that order, and an
 * empty file stops after the size, with neither of the others set. CopyOut needs both, and its
 * first check turns an empty or moved-from object away before they are used. Moves hand over all
 * the state, so one object at a time unmaps a mapping.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/file_system.h"

namespace onebook::platform {

MappedFile::MappedFile(const std::string& path) : path_(path) {
  FileDescriptor fd(SystemCalls().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (!fd) throw FileError("cannot open \"" + path + "\": " + std::strerror(errno), errno);
  struct stat info {};
  if (SystemCalls().fstat(fd.get(), &info) != 0)
    throw FileError("cannot read \"" + path + "\": " + std::strerror(errno), errno);
  if (!S_ISREG(info.st_mode))
    throw FileError("cannot read \"" + path + "\": not a regular file", EINVAL);
  size_ = static_cast<size_t>(info.st_size);
  if (size_ == 0) return;  // mmap refuses an empty length; an empty view says it all
  void* mapping = SystemCalls().mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (mapping == MAP_FAILED) {
    // Saved first, because building the message may change errno.
    int error_number = errno;
    size_ = 0;
    throw FileError("cannot map \"" + path + "\": " + std::strerror(error_number), error_number);
  }
  data_ = static_cast<const char*>(mapping);
  fd_ = std::move(fd);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::move(other.fd_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    // The old mapping must go while data_ and size_ still describe it.
    Unmap();
    path_ = std::move(other.path_);
    fd_ = std::move(other.fd_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { Unmap(); }

void MappedFile::Unmap() {
  if (data_ != nullptr) SystemCalls().munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

std::string_view MappedFile::CopyOut(size_t offset, size_t length, std::string& buffer) const {
  if (offset >= size_) return {};
  // Subtracting cannot wrap, as offset + length could: with size 100, offset 90 and length 50, 10
  // bytes remain.
  length = std::min(length, size_ - offset);
  // The buffer only grows, so it may be longer than the result and hold older bytes past it; the
  // final substr cuts those off.
  if (buffer.size() < length) buffer.resize(length);
  size_t copied = 0;
  while (copied < length) {
    ssize_t got = SystemCalls().pread(fd_.get(), buffer.data() + copied, length - copied,
                                      static_cast<off_t>(offset + copied));
    if (got < 0 && errno == EINTR) continue;
    // End of file or a read error leaves the rest to the mapping.
    if (got <= 0) break;
    copied += static_cast<size_t>(got);
  }
  // A file cut short under us reads as what the mapping shows (zeros past
  // the new end, or SIGBUS, as for any other reader of the mapping).
  if (copied < length) std::memcpy(buffer.data() + copied, data_ + offset + copied, length - copied);
  return std::string_view(buffer).substr(0, length);
}

}  // namespace onebook::platform
