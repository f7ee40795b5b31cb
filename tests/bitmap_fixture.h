// Windows bitmap files made in tests: 24 bits per pixel, one colour; and
// run-length-encoded ones that claim any size in a few bytes.
#pragma once

#include <cstdint>
#include <string>

namespace onebook::testing {

inline void PutLittleEndian(std::string& bytes, size_t offset, uint32_t value, size_t width) {
  std::string encoded;
  for (size_t i = 0; i < width; ++i) encoded.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  bytes.replace(offset, width, encoded);
}

// A bitmap file of `size` bytes, zero but for its two headers: the file
// header, pixels at `pixel_offset`, and a 40-byte info header of one plane.
inline std::string BitmapFile(size_t size, uint32_t pixel_offset, int32_t width, int32_t height, uint16_t bits,
                              uint32_t compression) {
  std::string bytes(size, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittleEndian(bytes, 2, static_cast<uint32_t>(size), 4);
  PutLittleEndian(bytes, 10, pixel_offset, 4);
  PutLittleEndian(bytes, 14, 40, 4);
  PutLittleEndian(bytes, 18, static_cast<uint32_t>(width), 4);
  PutLittleEndian(bytes, 22, static_cast<uint32_t>(height), 4);
  PutLittleEndian(bytes, 26, 1, 2);
  PutLittleEndian(bytes, 28, bits, 2);
  PutLittleEndian(bytes, 30, compression, 4);
  return bytes;
}

// A bottom-up 24-bit bitmap with a 40-byte header, every pixel (red, green,
// blue).
inline std::string SolidBitmap(int32_t width, int32_t height, uint8_t red = 0, uint8_t green = 0,
                               uint8_t blue = 0) {
  const uint32_t row = ((static_cast<uint32_t>(width) * 24 + 31) / 32) * 4;
  const uint32_t pixels = row * static_cast<uint32_t>(height < 0 ? -height : height);
  std::string bytes = BitmapFile(54 + pixels, 54, width, height, 24, 0);
  PutLittleEndian(bytes, 34, pixels, 4);
  for (uint32_t y = 0; y * row < pixels; ++y)
    for (int32_t x = 0; x < width; ++x) {
      size_t at = 54 + y * row + static_cast<size_t>(x) * 3;
      bytes[at] = static_cast<char>(blue);
      bytes[at + 1] = static_cast<char>(green);
      bytes[at + 2] = static_cast<char>(red);
    }
  return bytes;
}

// A bottom-up 8-bit run-length-encoded bitmap of two palette colours whose
// pixel data ends at once: 64 bytes, whatever size it claims.
inline std::string RunLengthBitmap(int32_t width, int32_t height) {
  std::string bytes = BitmapFile(64, 62, width, height, 8, 1);  // RLE8
  PutLittleEndian(bytes, 46, 2, 4);  // two palette entries
  PutLittleEndian(bytes, 54, 0x00FFFFFF, 4);
  PutLittleEndian(bytes, 62, 0x0100, 2);  // end of bitmap
  return bytes;
}

}  // namespace onebook::testing
