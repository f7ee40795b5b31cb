// A whole file mapped read-only into memory.
//
// Mapping instead of reading keeps a large book from costing its size in
// memory: pages come in from the page cache as they are touched. A one-time
// pass over the whole file (such as building an index) reads it through
// CopyOut() instead, which leaves the mapping untouched: mapping a page into
// the process costs more than copying it, and the pages would stay
// resident after the pass.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace onebook::platform {

class MappedFile {
 public:
  MappedFile() = default;
  // Throws FileError when the file cannot be opened, examined or mapped.
  explicit MappedFile(const std::string& path);
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view bytes() const { return {data_, size_}; }
  const std::string& path() const { return path_; }

  // The bytes of [offset, offset + length), clamped to the file, read into
  // `buffer` (its storage reused from call to call) without touching the
  // mapping; the returned view is valid until the buffer changes. Should
  // the read fail, the bytes are copied from the mapping: both show the
  // same file.
  std::string_view CopyOut(size_t offset, size_t length, std::string& buffer) const;

 private:
  void Unmap();

  std::string path_;
  FileDescriptor fd_;  // kept open for CopyOut
  const char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace onebook::platform
