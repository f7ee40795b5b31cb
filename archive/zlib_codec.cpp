#include "archive/zlib_codec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <array>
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

// ---------------------------------------------------------------------------
// Where libdeflate reads what zlib refuses
//
// libdeflate is more lenient than zlib in a few places: it reads the length
// codes 286 and 287 as length 258 and the distance codes 30 and 31 as code
// 29, takes more than 286 length or 30 distance codes in a block header, and
// accepts a code of a single codeword where zlib wants a complete code. A
// bit flipped in a fixed-code block can turn a length-258 code into 286 or
// 287 and leave the output, and so the Adler-32, as it was: zlib says "data
// error", libdeflate gives the page. The first block is checked before
// libdeflate's answer is taken: a fixed-code block, or a dynamic one whose
// header zlib would refuse, goes to zlib. Later blocks are beyond a cheap
// look; see zlib_codec.h.

// The bits of deflate data, least significant first.
class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  uint32_t Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++at_) {
      if (at_ / 8 >= bytes_.size()) {
        ok_ = false;
        return 0;
      }
      value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[at_ / 8]) >> (at_ % 8) & 1) << i;
    }
    return value;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

constexpr int kMaxCodeLength = 15;
constexpr size_t kMostCodeLengths = 286 + 30;

// A canonical Huffman code from its code lengths: how many codes of each
// length, and the symbols in code order.
struct CanonicalCode {
  explicit CanonicalCode(const uint8_t* lengths, size_t count) {
    for (size_t symbol = 0; symbol < count; ++symbol) ++per_length[lengths[symbol]];
    per_length[0] = 0;
    int offsets[kMaxCodeLength + 2] = {};
    for (int length = 1; length <= kMaxCodeLength; ++length) offsets[length + 1] = offsets[length] + per_length[length];
    for (size_t symbol = 0; symbol < count; ++symbol)
      if (lengths[symbol] != 0) symbols[static_cast<size_t>(offsets[lengths[symbol]]++)] = static_cast<int16_t>(symbol);
  }
  // Every code of the space used once: neither more (zlib and libdeflate
  // both refuse) nor fewer (zlib refuses, libdeflate may not).
  bool Complete() const {
    int64_t left = 1;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      left = left * 2 - per_length[length];
      if (left < 0) return false;
    }
    return left == 0;
  }
  // The next symbol, codes read one bit at a time; -1 when none matches.
  int Decode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      code |= static_cast<int>(in.Bits(1));
      if (code - per_length[length] < first) return symbols[static_cast<size_t>(index + code - first)];
      index += per_length[length];
      first = (first + per_length[length]) << 1;
      code <<= 1;
    }
    return -1;
  }
  int per_length[kMaxCodeLength + 1] = {};
  std::array<int16_t, kMostCodeLengths> symbols{};
};

// Whether zlib reads the first block of the zlib stream `stream` as
// libdeflate does: a stored block, or a dynamic block with at most 286
// length and 30 distance codes, complete codes and an end-of-block code.
bool FirstBlockReadAlike(std::string_view stream) {
  if (stream.size() < 3) return false;
  BitReader in(stream.substr(2));
  in.Bits(1);  // last block or not
  uint32_t type = in.Bits(2);
  if (type == 0) return in.ok();
  if (type != 2) return false;
  const uint32_t length_codes = 257 + in.Bits(5);
  const uint32_t distance_codes = 1 + in.Bits(5);
  const uint32_t code_length_codes = 4 + in.Bits(4);
  if (!in.ok() || length_codes > 286 || distance_codes > 30) return false;

  static constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  uint8_t code_length_lengths[19] = {};
  for (uint32_t i = 0; i < code_length_codes; ++i) code_length_lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(in.Bits(3));
  const CanonicalCode code_lengths(code_length_lengths, 19);
  if (!in.ok() || !code_lengths.Complete()) return false;

  std::array<uint8_t, kMostCodeLengths> lengths{};
  size_t filled = 0;
  while (filled < length_codes + distance_codes) {
    int symbol = code_lengths.Decode(in);
    if (!in.ok() || symbol < 0) return false;
    if (symbol < 16) {
      lengths[filled++] = static_cast<uint8_t>(symbol);
      continue;
    }
    if (symbol == 16 && filled == 0) return false;
    uint8_t repeated = symbol == 16 ? lengths[filled - 1] : 0;
    uint32_t times = symbol == 16 ? 3 + in.Bits(2) : symbol == 17 ? 3 + in.Bits(3) : 11 + in.Bits(7);
    if (!in.ok() || filled + times > length_codes + distance_codes) return false;
    for (uint32_t i = 0; i < times; ++i) lengths[filled++] = repeated;
  }
  return lengths[256] != 0 && CanonicalCode(lengths.data(), length_codes).Complete() &&
         CanonicalCode(lengths.data() + length_codes, distance_codes).Complete();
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
  if (decompressor == nullptr || !FirstBlockReadAlike(input)) return false;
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
