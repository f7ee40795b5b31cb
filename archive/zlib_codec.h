// Inflation and deflation of entry payloads, with zlib's own messages.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace onebook::archive {

class EZLibError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A payload that cannot be inflated. The message is zlib's standard text for
// the error code ("buffer error", "data error", ...).
class EZDecompressionError : public EZLibError {
 public:
  using EZLibError::EZLibError;
};

// zlib's standard text for one of its error codes.
std::string_view ZlibMessage(int code);

// No entry may inflate to more than this unless the caller allows it: a
// hostile book must not be able to exhaust the machine with one small entry.
inline constexpr size_t kDefaultInflateLimit = size_t{256} << 20;

// Inflates one zlib stream (two-byte header, deflate data, Adler-32) and
// returns exactly the bytes it produces; input after the stream's end is
// ignored. Throws EZDecompressionError: "buffer error" for empty or cut-short
// input, "data error" for damaged data, "stream error" for a stream that
// needs a preset dictionary, "insufficient memory" when the output would
// pass `limit` bytes.
std::string InflateBuffer(std::string_view input, size_t limit = kDefaultInflateLimit);

// The same for bare deflate data without the zlib header and trailer, as
// zip archives store their members.
std::string InflateRawBuffer(std::string_view input, size_t limit = kDefaultInflateLimit);

// Compresses `bytes` as one zlib stream with the given level and strategy.
std::string DeflateBuffer(std::string_view bytes, int level, int strategy);

}  // namespace onebook::archive
