// The bytes of one served page, handed out from front to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace onebook::protocol {

class MemoryStream {
 public:
  // Takes the page's bytes and stands at their start.
  explicit MemoryStream(std::string bytes) noexcept : bytes_(std::move(bytes)) {}

  // Copies up to `wanted` bytes from the current position into `buffer` and
  // moves past them; returns how many were copied (0 at the end).
  std::size_t Read(void* buffer, std::size_t wanted) noexcept;

  std::uint64_t size() const { return bytes_.size(); }
  std::uint64_t position() const { return position_; }
  std::string_view bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace onebook::protocol
