// A whole file mapped read-only into memory.
//
// Mapping instead of reading keeps a large book from costing its size in
// memory: pages come in from the page cache as they are touched, and
// DropPages() gives back what a one-time pass (such as building an index)
// has touched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

  // Lets the system reclaim the pages of [offset, offset + length) from this
  // process; their contents stay readable and come back on the next touch.
  void DropPages(size_t offset, size_t length) const;

 private:
  void Unmap();

  std::string path_;
  const char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace onebook::platform
