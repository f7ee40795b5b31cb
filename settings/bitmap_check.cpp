/*
 * Reads the header fields of a bitmap held in memory and tests them in order, from the signature
 * to the last row of pixels, so that the size arithmetic near the end works on a width, height and
 * bit depth already limited. A failed test or a read past the end throws InvalidBitmapError. The
 * size returned is never negative, which lets PicturePixelBudget subtract it from a running
 * remainder.
 */
#include "settings/bitmap_check.h"

#include <cstdlib>
#include <string>

namespace onebook::settings {

InvalidBitmapError::InvalidBitmapError() : std::runtime_error("Bitmap image is not valid") {}

PicturesTooLargeError::PicturesTooLargeError()
    : std::runtime_error("The book's pictures are too large: together they hold more than " +
                         std::to_string(kMaxBookPicturePixels) + " pixels.") {}

void PicturePixelBudget::Take(BitmapSize size) {
  // Widened before multiplying, as two 32-bit sides can overflow a 32-bit product. A picture of
  // exactly the pixels left still passes and leaves 0.
  const int64_t pixels = int64_t{size.width} * size.height;
  if (pixels > left_) throw PicturesTooLargeError();
  left_ -= pixels;
}

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// Every read goes through here: an offset past the end is an invalid file.
uint32_t ReadLittleEndian(std::string_view bytes, size_t offset, size_t width) {
  if (offset + width > bytes.size()) throw InvalidBitmapError();
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  return value;
}

void Require(bool condition) {
  if (!condition) throw InvalidBitmapError();
}

bool KnownInfoHeaderSize(uint32_t size) {
  return size == kCoreHeaderSize || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool KnownBitCount(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool CompressionFitsBitCount(uint32_t compression, uint32_t bits) {
  switch (compression) {
    case kRgb: return true;
    case kRle8: return bits == 8;
    case kRle4: return bits == 4;
    case kBitFields: return bits == 16 || bits == 32;
    default: return false;  // JPEG and PNG inside a bitmap file are not shown
  }
}

}  // namespace

BitmapSize CheckWindowsBitmap(std::string_view bytes) {
  if (bytes.empty()) return {};
  Require(bytes.size() > kFileHeaderSize && bytes[0] == 'B' && bytes[1] == 'M');
  const uint32_t pixel_offset = ReadLittleEndian(bytes, 10, 4);
  const uint32_t header_size = ReadLittleEndian(bytes, kFileHeaderSize, 4);
  Require(KnownInfoHeaderSize(header_size));
  const bool core = header_size == kCoreHeaderSize;

  int64_t width, height;
  uint32_t planes, bits, compression = kRgb, palette_used = 0;
  // The 12-byte header has unsigned 16-bit sides and no compression or palette count, so those two
  // keep their defaults.
  if (core) {
    width = ReadLittleEndian(bytes, 18, 2);
    height = ReadLittleEndian(bytes, 20, 2);
    planes = ReadLittleEndian(bytes, 22, 2);
    bits = ReadLittleEndian(bytes, 24, 2);
  } else {
    // The cast restores the sign: stored 0xFFFFFFFF becomes -1, which as a height means one row,
    // top-down.
    width = static_cast<int32_t>(ReadLittleEndian(bytes, 18, 4));
    height = static_cast<int32_t>(ReadLittleEndian(bytes, 22, 4));
    planes = ReadLittleEndian(bytes, 26, 2);
    bits = ReadLittleEndian(bytes, 28, 2);
    compression = ReadLittleEndian(bytes, 30, 4);
    palette_used = ReadLittleEndian(bytes, 46, 4);
  }
  // The whole info header must be present.
  Require(kFileHeaderSize + header_size <= bytes.size());
  Require(planes == 1 && KnownBitCount(bits) && CompressionFitsBitCount(compression, bits));
  Require(width > 0 && height != 0);
  const bool top_down = height < 0;
  const int64_t rows = std::llabs(height);
  Require(!(top_down && (compression == kRle8 || compression == kRle4)));
  // Each side is at most 2^31, so the product fits in 64 bits.
  Require(width * rows <= kMaxBitmapPixels);

  // The palette (and the bit masks of a 40-byte header with bit fields) sit
  // between the info header and the pixels.
  const uint64_t entry_size = core ? 3 : 4;
  // With 8 bits or fewer, a count of 0 means the full palette: 4 bits give 16 entries.
  uint64_t palette_entries = bits <= 8 ? (palette_used != 0 ? palette_used : (uint64_t{1} << bits)) : palette_used;
  if (bits <= 8) Require(palette_entries <= (uint64_t{1} << bits));
  // Three 4-byte masks follow a 40-byte header; the longer headers hold them inside.
  uint64_t masks = (compression == kBitFields && header_size == 40) ? 12 : 0;
  const uint64_t pixels_start = kFileHeaderSize + header_size + masks;
  Require(pixels_start <= bytes.size());
  Require(pixel_offset <= bytes.size());
  if (bits <= 8) Require(pixels_start + palette_entries * entry_size <= bytes.size());

  if (compression == kRgb || compression == kBitFields) {
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
    // bytes.
    const uint64_t row_bytes = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    // An offset of 0 places the pixels straight after the palette.
    const uint64_t start = pixel_offset != 0 ? pixel_offset : pixels_start + palette_entries * entry_size;
    Require(start + row_bytes * static_cast<uint64_t>(rows) <= bytes.size());
  }
  return {static_cast<int32_t>(width), static_cast<int32_t>(rows)};
}

}  // namespace onebook::settings
