#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
    int error_number = errno;
    size_ = 0;
    throw FileError("cannot map \"" + path + "\": " + std::strerror(error_number), error_number);
  }
  data_ = static_cast<const char*>(mapping);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : path_(std::move(other.path_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Unmap();
    path_ = std::move(other.path_);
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

void MappedFile::DropPages(size_t offset, size_t length) const {
  if (data_ == nullptr || offset >= size_) return;
  if (length > size_ - offset) length = size_ - offset;
  // madvise works on whole pages: round inwards so that no page outside the
  // range is dropped.
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  auto begin = reinterpret_cast<uintptr_t>(data_ + offset);
  auto end = begin + length;
  begin = (begin + page - 1) & ~(page - 1);
  end &= ~(page - 1);
  if (end > begin) SystemCalls().madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace onebook::platform
