/*
 * Finds, inflates and searches entries in the plainest way, with no index, to give the benchmarks
 * answers and times to compare with. NaivePos underlies it all: ReferenceLocate uses it to find an
 * entry's markers from the first byte of the image, and ReferenceFindEntry hands the bytes between
 * them to ReferenceInflate. ReferenceSearchAllPages takes names from ReferenceEntryScan and looks
 * up each page by name again, so its cost grows with the number of pages times the size of the
 * image.
 */
#include "bench/reference_algorithms.h"

#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "archive/entry_format.h"
#include "archive/zlib_codec.h"
#include "text/ascii.h"

namespace onebook::bench {
namespace {

// A plain array without a closing zero, so sizeof is the marker's length of 4.
constexpr char kStart[] = {'#', '1', '!', '#'};
constexpr std::string_view kEnd = "!2!#";
// The cast matters where char is signed: the byte in the image is then negative too, and comparing
// it with a plain 0xB6 would never match.
constexpr char kTerminator = static_cast<char>(0xB6);

// Letter case, trimming and extensions are the core's own small helpers;
// what is kept literal here is the searching.
using archive::EntryExtension;
using text::LowerCaseAscii;
using text::TrimControlAndBlank;
using text::UpperCaseAscii;

// A buffer from malloc, grown with realloc the way the original grew its
// output: one step at a time, the block moved whenever the allocator says so.
struct FreeBlock {
  // Memory from malloc and realloc must go back through free, not through the default deleter's
  // delete.
  void operator()(unsigned char* block) const { std::free(block); }
};
using Block = std::unique_ptr<unsigned char, FreeBlock>;

// Releases zlib's state before throwing, since z_stream has no destructor to do it. The output
// block is freed by its owner as the exception unwinds.
[[noreturn]] void InflateFailed(z_stream& stream, int code) {
  inflateEnd(&stream);
  throw archive::EZDecompressionError(std::string(archive::ZlibMessage(code)));
}

}  // namespace

// An empty needle is never found, unlike with std::string_view::find. Refusing a needle longer
// than the haystack also keeps the subtraction below from wrapping around.
size_t NaivePos(std::string_view needle, std::string_view haystack) {
  if (needle.empty() || needle.size() > haystack.size()) return kNotFound;
  const size_t last = haystack.size() - needle.size();
  for (size_t position = 0; position <= last; ++position) {
    size_t matched = 0;
    while (matched < needle.size() && haystack[position + matched] == needle[matched]) ++matched;
    if (matched == needle.size()) return position;
  }
  return kNotFound;
}

archive::PayloadLocation ReferenceLocate(std::string_view image, std::string_view name) {
  std::string start_key(kStart, sizeof kStart);
  start_key.append(name);
  // The terminator makes the whole name match: without it the key for A.HTM would also fit the
  // start of A.HTML.
  start_key += kTerminator;
  start_key = text::UpperCaseAscii(start_key);
  archive::PayloadLocation location;
  size_t start = NaivePos(start_key, image);
  if (start == kNotFound) return location;
  location.found = true;
  // Until an end marker is found behind it, the payload is empty. A first hit at or before `begin`
  // leaves it so, as does no hit at all.
  location.begin = location.end = start + start_key.size();
  std::string end_key = text::UpperCaseAscii(std::string(kEnd) + std::string(name));
  size_t end = NaivePos(end_key, image);
  if (end != kNotFound && end > location.begin) location.end = end;
  return location;
}

std::string ReferenceInflate(std::string_view input) {
  // zlib counts its input in a 32-bit uInt, so a larger size would be cut off by the cast below.
  if (input.size() > UINT_MAX) throw archive::EZDecompressionError("buffer error");
  // Rounds the input size up to a multiple of 256, so 1,000 bytes give 1,024. If they inflate to
  // 3,000, the buffer grows to 2,048 and then 3,072, and the 72 bytes left over give 3,000
  // produced.
  const size_t step = (input.size() + 255) & ~size_t{255};
  // malloc(0) may return null, which would be taken for a lack of memory. Empty input gets one
  // byte instead and then fails in inflate with "buffer error".
  Block output(static_cast<unsigned char*>(std::malloc(step ? step : 1)));
  if (!output) throw archive::EZDecompressionError("insufficient memory");
  size_t capacity = step;

  z_stream stream{};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = output.get();
  stream.avail_out = static_cast<uInt>(step);
  int result = inflateInit(&stream);
  if (result != Z_OK) throw archive::EZDecompressionError(std::string(archive::ZlibMessage(result)));
  for (;;) {
    result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) break;
    // Cut-short input ends here: once it is used up, a further call can make no progress and
    // returns Z_BUF_ERROR, which is negative.
    if (result < 0) InflateFailed(stream, result);
    // Full (or waiting): one step more, and go on after what is there.
    size_t produced = capacity - stream.avail_out;
    // When realloc fails the old block is still valid and still owned by `output`. When it
    // succeeds the old pointer is dead, so it is released rather than freed before the new one is
    // taken over.
    auto* grown = static_cast<unsigned char*>(std::realloc(output.get(), capacity + step));
    if (grown == nullptr) InflateFailed(stream, Z_MEM_ERROR);
    output.release();
    output.reset(grown);
    capacity += step;
    // The block may have moved, so the write position is worked out again from the new address.
    stream.next_out = output.get() + produced;
    stream.avail_out = static_cast<uInt>(capacity - produced);
  }
  size_t produced = capacity - stream.avail_out;
  result = inflateEnd(&stream);
  if (result < 0) throw archive::EZDecompressionError(std::string(archive::ZlibMessage(result)));
  return std::string(reinterpret_cast<const char*>(output.get()), produced);
}

std::string ReferenceFindEntry(std::string_view image, std::string_view name) {
  archive::PayloadLocation location = ReferenceLocate(image, name);
  // An absent name gives an empty string, while an entry found without a payload throws "buffer
  // error" from ReferenceInflate.
  if (!location.found) return {};
  return ReferenceInflate(image.substr(location.begin, location.end - location.begin));
}

void ReferenceEntryScan(std::string_view image, const std::function<void(std::string_view)>& visit) {
  if (image.size() <= 10) return;
  size_t seen = 0;
  // The last ten positions are not tried, which also keeps the four marker comparisons inside the
  // image.
  for (size_t position = 0; position + 10 < image.size(); ++position) {
    if (image[position] != kStart[0] || image[position + 1] != kStart[1] ||
        image[position + 2] != kStart[2] || image[position + 3] != kStart[3])
      continue;
    if (++seen == 1) continue;  // the viewer's own copy of the marker
    size_t end = position + 4;
    while (end < image.size() && image[end] != kTerminator) ++end;
    if (end == image.size()) continue;
    // With the marker at 100 and the terminator at 109, the name is the 5 bytes from 104. The view
    // points into `image`, so a visitor that keeps the name must copy it.
    visit(text::TrimControlAndBlank(image.substr(position + 4, end - position - 4)));
  }
}

std::vector<search::PageMatch> ReferenceSearchAllPages(std::string_view image,
                                                       std::string_view typed_query) {
  std::vector<search::PageMatch> matches;
  std::string query(text::TrimControlAndBlank(text::LowerCaseAscii(typed_query)));
  if (query.empty()) return matches;
  ReferenceEntryScan(image, [&](std::string_view name) {
    std::string_view extension = EntryExtension(name);
    // The comparison is with upper-case extensions only, so it counts on EntryExtension returning
    // them that way.
    if (extension != ".HTM" && extension != ".HTML" && extension != ".TXT") return;
    std::string page = ReferenceFindEntry(image, name);
    // Offsets found in the lowered copy are used on `page` below, so lowering must keep the
    // length. The caption is cut from `page` to keep its letter case.
    std::string lowered = text::LowerCaseAscii(page);
    if (NaivePos(query, lowered) == kNotFound) return;
    // Positions from 1, 0 when absent, as the caption rule counts them.
    size_t open = NaivePos("<title>", lowered);
    size_t close = NaivePos("</title>", lowered);
    long long p1 = open == kNotFound ? 0 : static_cast<long long>(open) + 1;
    long long p2 = close == kNotFound ? 0 : static_cast<long long>(close) + 1;
    std::string caption;
    if (p2 == 0) {
      caption = std::string(name);
    } else {
      // For "<html><title>Rain</title>" p1 is 7 and p2 is 18, so the length is 4 and the text
      // starts at offset 13, just behind the 7-character tag. A length of 0 or less leaves the
      // caption empty.
      long long length = p2 - p1 - 7;
      if (length > 0)
        caption = std::string(text::TrimControlAndBlank(std::string_view(page).substr(static_cast<size_t>(p1 + 6),
                                                                 static_cast<size_t>(length))));
    }
    matches.push_back({std::string(name), std::move(caption), false, {}});
  });
  return matches;
}

}  // namespace onebook::bench
