#include "archive/zlib_codec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace onebook::archive {
namespace {

[[noreturn]] void Fail(int code) { throw EZDecompressionError(std::string(ZlibMessage(code))); }

// Ends the inflate stream on every way out of InflateBufferWithZlib.
struct InflateStream {
  z_stream stream{};
  bool open = false;
  ~InflateStream() {
    if (open) inflateEnd(&stream);
  }
};

// zlib counts in uInt; a longer input is fed in slices.
void FeedInput(z_stream& stream, std::string_view& rest) {
  if (stream.avail_in != 0 || rest.empty()) return;
  size_t slice = std::min<size_t>(rest.size(), UINT_MAX);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
  stream.avail_in = static_cast<uInt>(slice);
  rest.remove_prefix(slice);
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
  }
};

// One per thread, made on first use: it holds only decode tables, which
// every call rebuilds. Null when it cannot be had; zlib does the work then.
libdeflate_decompressor* Decompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

// Entries hold no size. Pages shrink to a quarter or less; a guess too small
// costs a restart with twice the room, so a whole inflation costs at most
// about twice one pass.
size_t FirstGuess(size_t input_size) {
  return std::max<size_t>(input_size > SIZE_MAX / 4 ? SIZE_MAX : input_size * 4, size_t{16} << 10);
}

// A buffer that grows without writing what it holds: memory the inflater
// never reaches is never touched.
class Scratch {
 public:
  char* Room(size_t size) {
    if (size > size_) {
      data_ = std::make_unique_for_overwrite<char[]>(size);
      size_ = size;
    }
    return data_.get();
  }
  size_t size() const { return size_; }
  void Release() {
    data_.reset();
    size_ = 0;
  }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
};

// libdeflate's answer: true, with the inflated size, when it read the whole
// stream into at most `limit` bytes; false otherwise. `room_for(n)` gives a
// buffer of at least n bytes, and `held` is how much it has already.
template <typename RoomFor>
bool InflateWithLibdeflate(std::string_view input, size_t limit, size_t held, RoomFor room_for, size_t& produced) {
  libdeflate_decompressor* decompressor = Decompressor();
  if (decompressor == nullptr || input.empty()) return false;
  size_t room = std::min(limit, std::max(held, FirstGuess(input.size())));
  for (;;) {
    size_t consumed = 0;  // asking for it lets input follow the stream
    libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor, input.data(), input.size(),
                                                             room_for(room), room, &consumed, &produced);
    if (result == LIBDEFLATE_SUCCESS) return true;
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room >= limit) return false;
    room = room > limit / 2 ? limit : room * 2;
  }
}

// A buffer this large is not kept for the next entry.
constexpr size_t kLargestKeptScratch = size_t{8} << 20;

}  // namespace

std::string_view ZlibMessage(int code) {
  switch (code) {
    case Z_ERRNO: return "file error";
    case Z_STREAM_ERROR: return "stream error";
    case Z_DATA_ERROR: return "data error";
    case Z_MEM_ERROR: return "insufficient memory";
    case Z_BUF_ERROR: return "buffer error";
    case Z_VERSION_ERROR: return "incompatible version";
    case Z_NEED_DICT: return "need dictionary";
    case Z_STREAM_END: return "stream end";
    default: return "";
  }
}

std::string InflateBuffer(std::string_view input, size_t limit) {
  // Inflated into a buffer kept from the previous entry, then copied out at
  // its exact size: a copy costs far less than the restarts of a first guess.
  thread_local Scratch scratch;
  size_t produced = 0;
  auto room_for = [](size_t size) { return scratch.Room(size); };
  if (!InflateWithLibdeflate(input, limit, scratch.size(), room_for, produced))
    return InflateBufferWithZlib(input, limit);
  std::string output(scratch.Room(0), produced);
  if (scratch.size() > kLargestKeptScratch) scratch.Release();
  return output;
}

size_t InflateBufferInto(std::string_view input, size_t limit, std::string& output) {
  size_t produced = 0;
  auto room_for = [&](size_t size) {
    if (output.size() < size) output.resize(size);
    return output.data();
  };
  if (InflateWithLibdeflate(input, limit, output.size(), room_for, produced)) return produced;
  output = InflateBufferWithZlib(input, limit);
  return output.size();
}

uint32_t Crc32(std::string_view bytes) { return libdeflate_crc32(0, bytes.data(), bytes.size()); }

namespace {

// zlib's window bits for the two framings: a zlib stream (header and
// Adler-32), or bare deflate data as zip members hold it.
constexpr int kZlibFraming = 15;
constexpr int kRawFraming = -15;

std::string Inflate(std::string_view input, size_t limit, int window_bits) {
  InflateStream inflater;
  z_stream& stream = inflater.stream;
  std::string_view rest = input;
  FeedInput(stream, rest);
  int result = inflateInit2(&stream, window_bits);
  if (result != Z_OK) Fail(result);
  inflater.open = true;

  // Start with room for the input rounded up to 256 bytes and double from
  // there: the result is the same as growing in fixed steps, without one
  // reallocation per step on highly compressible entries.
  std::string output;
  size_t produced = 0;
  output.resize(std::min(limit, std::max<size_t>((input.size() + 255) & ~size_t{255}, 256)));
  for (;;) {
    if (produced == output.size() && output.size() < limit)
      output.resize(output.size() > limit / 2 ? limit : output.size() * 2);
    FeedInput(stream, rest);
    size_t room = std::min<size_t>(output.size() - produced, UINT_MAX);
    if (room == 0) {
      // At the limit. Let zlib take one byte more: if it has one to give,
      // the entry is too large; if not, it was cut short or is complete.
      unsigned char probe;
      stream.next_out = &probe;
      stream.avail_out = 1;
      result = inflate(&stream, Z_NO_FLUSH);
      if (stream.avail_out == 0) Fail(Z_MEM_ERROR);
    } else {
      stream.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
      stream.avail_out = static_cast<uInt>(room);
      result = inflate(&stream, Z_NO_FLUSH);
      produced += room - stream.avail_out;
    }
    if (result == Z_STREAM_END) break;
    // zlib keeps answering Z_NEED_DICT; the stream cannot go on without a
    // dictionary, which a book never supplies.
    if (result == Z_NEED_DICT) Fail(Z_STREAM_ERROR);
    if (result < 0) Fail(result);
  }
  inflater.open = false;
  result = inflateEnd(&stream);
  if (result < 0) Fail(result);
  output.resize(produced);
  return output;
}

}  // namespace

std::string InflateBufferWithZlib(std::string_view input, size_t limit) {
  return Inflate(input, limit, kZlibFraming);
}

std::string InflateRawBuffer(std::string_view input, size_t limit) {
  return Inflate(input, limit, kRawFraming);
}

std::string DeflateBuffer(std::string_view bytes, int level, int strategy) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy) != Z_OK)
    throw EZLibError("cannot start compression");
  std::string output;
  std::string_view rest = bytes;
  int result = Z_OK;
  do {
    if (stream.avail_in == 0 && !rest.empty()) {
      size_t slice = std::min<size_t>(rest.size(), UINT_MAX);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
      stream.avail_in = static_cast<uInt>(slice);
      rest.remove_prefix(slice);
    }
    char buffer[65536];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = deflate(&stream, rest.empty() ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR) {
      deflateEnd(&stream);
      throw EZLibError(std::string(ZlibMessage(result)));
    }
    output.append(buffer, sizeof buffer - stream.avail_out);
  } while (result != Z_STREAM_END);
  deflateEnd(&stream);
  return output;
}

}  // namespace onebook::archive
