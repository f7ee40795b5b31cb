// Windows bitmap files ("BM"): the pictures of the toolbar, its logo and the
// splash window. The header is checked here, without the display, before
// any decoder sees the bytes; a file that passes is handed to the toolkit's
// decoder.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace onebook::settings {

// Raised for bytes that are not a bitmap this viewer can show; the message
// is "Bitmap image is not valid".
class InvalidBitmapError : public std::runtime_error {
 public:
  InvalidBitmapError();
};

struct BitmapSize {
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const BitmapSize&, const BitmapSize&) = default;
};

// The largest picture accepted, in pixels (4096 x 4096): a
// run-length-encoded bitmap can claim a huge size in a few bytes, and
// decoding it takes about 8 bytes of memory per pixel while it is read.
inline constexpr int64_t kMaxBitmapPixels = int64_t{1} << 24;

// All the pictures of one book together (the splash, the logo and the ten
// buttons) hold at most this many pixels: twelve pictures at the limit
// above would still take gigabytes.
inline constexpr int64_t kMaxBookPicturePixels = int64_t{1} << 25;

class PicturesTooLargeError : public std::runtime_error {
 public:
  PicturesTooLargeError();
};

// What is left of a book's pixels. Each picture takes its share before it
// is decoded.
class PicturePixelBudget {
 public:
  explicit PicturePixelBudget(int64_t pixels = kMaxBookPicturePixels) : left_(pixels) {}
  // Throws PicturesTooLargeError, taking nothing, when the picture holds
  // more pixels than are left.
  void Take(BitmapSize size);
  int64_t left() const { return left_; }

 private:
  int64_t left_;
};

// The size of the picture the bytes hold. Empty bytes are an empty bitmap
// of 0 x 0. Throws InvalidBitmapError unless the bytes are a bitmap file
// with a known header (12, 40, 52, 56, 108 or 124 bytes), one plane, 1, 4,
// 8, 16, 24 or 32 bits per pixel, no compression, RLE8/RLE4 at 8/4 bits or
// bit fields at 16/32 bits, a positive width, a height other than 0 (a
// negative height is a top-down picture, never run-length-encoded), at most
// kMaxBitmapPixels pixels, its palette within the header's room, and, for
// an uncompressed picture, every row of pixels within the file.
BitmapSize CheckWindowsBitmap(std::string_view bytes);

}  // namespace onebook::settings
