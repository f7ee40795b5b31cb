// Inflation and deflation of entry payloads, with zlib's own messages.
//
// Whole entries are inflated by libdeflate, which reads HTML about 2.6 times
// as fast as zlib's stream inflater. An entry libdeflate refuses (damaged,
// cut short, past the limit) is inflated again by zlib, so that whatever
// fails, fails with zlib's own message, byte for byte.
//
// libdeflate reads a few things RFC 1951 rules out and zlib refuses with
// "data error": the length codes 286 and 287, the distance codes 30 and 31,
// codes that do not fill their code space. The first block of every stream
// is looked at before libdeflate's answer is taken, and goes to zlib when it
// could hold any of these (a fixed-code block, or a dynamic block header
// zlib would refuse). A later block of a stream of several is not: where
// such a block holds one of them, and the Adler-32 check still holds over
// what libdeflate makes of it (a flipped bit in a fixed-code block can do
// that), the entry is read instead of refused.
#pragma once

#include <cstddef>
#include <cstdint>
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

// InflateBuffer into `output`, whose storage is reused from call to call: the
// first returned-count bytes of `output` are the entry, and `output` may be
// longer. For loops over many entries that look at each one and let it go.
size_t InflateBufferInto(std::string_view input, size_t limit, std::string& output);

// zlib alone, as InflateBuffer was before libdeflate: what every failure
// falls back to, and the yardstick of the benchmarks.
std::string InflateBufferWithZlib(std::string_view input, size_t limit = kDefaultInflateLimit);

// CRC-32 (the checksum of zlib's crc32 and of gzip) of `bytes`.
uint32_t Crc32(std::string_view bytes);

// Compresses `bytes` as one zlib stream with the given level and strategy.
std::string DeflateBuffer(std::string_view bytes, int level, int strategy);

}  // namespace onebook::archive
