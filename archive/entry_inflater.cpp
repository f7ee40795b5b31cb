#include "archive/entry_inflater.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "archive/zlib_codec.h"

namespace onebook::archive {

struct EntryInflater::Stream {
  z_stream zlib{};
  bool open = false;
  bool ended = false;
  std::string_view rest;  // input not yet handed to zlib
  uint64_t position = 0;

  ~Stream() {
    if (open) inflateEnd(&zlib);
  }
};

namespace {

[[noreturn]] void Fail(int code) { throw EZDecompressionError(std::string(ZlibMessage(code))); }

// The piece Skip inflates into and drops.
constexpr size_t kSkipPiece = size_t{64} << 10;

}  // namespace

EntryInflater::EntryInflater(std::string_view payload) : stream_(std::make_unique<Stream>()) {
  stream_->rest = payload;
}

EntryInflater::~EntryInflater() = default;

size_t EntryInflater::Read(char* out, size_t room) {
  Stream& s = *stream_;
  if (s.ended || room == 0) return 0;
  z_stream& zlib = s.zlib;
  if (!s.open) {
    int result = inflateInit(&zlib);
    if (result != Z_OK) Fail(result);
    s.open = true;
  }
  // zlib counts in uInt: a longer room is filled over several calls.
  const uInt wanted = static_cast<uInt>(std::min<size_t>(room, UINT_MAX));
  zlib.next_out = reinterpret_cast<Bytef*>(out);
  zlib.avail_out = wanted;
  // A call may consume input without producing a byte (a block header):
  // go on until something comes out or the stream ends.
  while (zlib.avail_out == wanted) {
    if (zlib.avail_in == 0 && !s.rest.empty()) {
      size_t slice = std::min<size_t>(s.rest.size(), UINT_MAX);
      zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.rest.data()));
      zlib.avail_in = static_cast<uInt>(slice);
      s.rest.remove_prefix(slice);
    }
    int result = inflate(&zlib, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      s.ended = true;
      break;
    }
    // A stream that needs a dictionary cannot go on: a book never has one.
    if (result == Z_NEED_DICT) Fail(Z_STREAM_ERROR);
    // No progress with all input given: the stream was cut short.
    if (result == Z_BUF_ERROR && zlib.avail_in == 0 && s.rest.empty()) Fail(Z_BUF_ERROR);
    if (result < 0 && result != Z_BUF_ERROR) Fail(result);
  }
  size_t produced = wanted - zlib.avail_out;
  s.position += produced;
  return produced;
}

uint64_t EntryInflater::Skip(uint64_t count) {
  std::array<char, kSkipPiece> piece;
  uint64_t skipped = 0;
  while (skipped < count) {
    size_t got = Read(piece.data(), static_cast<size_t>(std::min<uint64_t>(count - skipped, piece.size())));
    if (got == 0) break;
    skipped += got;
  }
  return skipped;
}

uint64_t EntryInflater::position() const { return stream_->position; }

bool EntryInflater::at_end() const { return stream_->ended; }

uint64_t InflatedSize(std::string_view payload) {
  EntryInflater inflater(payload);
  return inflater.Skip(UINT64_MAX);
}

}  // namespace onebook::archive
