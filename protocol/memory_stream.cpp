/*
 * Copies a page's bytes out piece by piece, advancing one position.
 */
#include "protocol/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace onebook::protocol {

std::size_t MemoryStream::Read(void* buffer, std::size_t wanted) noexcept {
  // position_ never passes the size, so this cannot wrap.
  std::size_t count = std::min(wanted, bytes_.size() - position_);
  if (count == 0) return 0;
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

}  // namespace onebook::protocol
