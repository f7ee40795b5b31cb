// Finding the archive's markers in an image: the one loop both the index
// and the plain entry scan walk the image with.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace onebook::archive {

// Both markers end in the pair "!#", which is rare in text and compressed
// data alike (about once in 64 KB of deflate output, where "#" alone comes
// once in 256 bytes), so a scan for the pair finds every marker of either
// kind while stopping almost nowhere else. The scanners below call
// visit(at) for each `at` in [from, stop - 1) where the pair stands, in
// increasing order, and return false as soon as visit does. Each reads
// only bytes in [from, stop).
namespace marker_pairs {

inline bool PairAt(const char* at) { return at[0] == '!' && at[1] == '#'; }

// A byte at a time: for the tails the faster scanners leave.
template <typename Visit>
bool ForEachPairPlain(const char* base, size_t from, size_t stop, Visit&& visit) {
  for (size_t at = from; at + 1 < stop; ++at)
    if (PairAt(base + at) && !visit(at)) return false;
  return true;
}

// The top bit of each byte of `word` that equals `byte`; a byte just above
// one that does may be flagged too (the borrow runs on), never a match
// missed, so flagged places are checked one by one.
inline uint64_t BytesEqualTo(uint64_t word, unsigned char byte) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  const uint64_t differences = word ^ (kOnes * byte);
  return (differences - kOnes) & ~differences & kHighs;
}

inline uint64_t LoadWord(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Eight places at a time, on any target: the word at `at` against "!",
// the word one byte on against "#". The byte order does not matter, as
// both words hold their bytes in the same order.
template <typename Visit>
bool ForEachPairByWords(const char* base, size_t from, size_t stop, Visit&& visit) {
  constexpr size_t kWord = sizeof(uint64_t);
  size_t at = from;
  for (; at + kWord + 1 <= stop; at += kWord) {
    if ((BytesEqualTo(LoadWord(base + at), '!') & BytesEqualTo(LoadWord(base + at + 1), '#')) == 0) continue;
    if (!ForEachPairPlain(base, at, at + kWord + 1, visit)) return false;
  }
  return ForEachPairPlain(base, at, stop, visit);
}

#if defined(__SSE2__)
// 0xFF in each of the 16 places from `at` where the pair stands.
inline __m128i PairsInBlock(const char* at) {
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  return _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8('!')), _mm_cmpeq_epi8(next, _mm_set1_epi8('#')));
}

inline uint64_t PlacesOf(__m128i pairs) { return static_cast<uint16_t>(_mm_movemask_epi8(pairs)); }

// Sixty-four places at a time with SSE2, which every x86-64 has: four
// blocks tested together, since nearly all of them hold no pair.
template <typename Visit>
bool ForEachPairByBlocks(const char* base, size_t from, size_t stop, Visit&& visit) {
  constexpr size_t kBlock = 16;
  constexpr size_t kStride = 4 * kBlock;
  size_t at = from;
  for (; at + kStride + 1 <= stop; at += kStride) {
    const __m128i first = PairsInBlock(base + at);
    const __m128i second = PairsInBlock(base + at + kBlock);
    const __m128i third = PairsInBlock(base + at + 2 * kBlock);
    const __m128i fourth = PairsInBlock(base + at + 3 * kBlock);
    const __m128i any = _mm_or_si128(_mm_or_si128(first, second), _mm_or_si128(third, fourth));
    if (_mm_movemask_epi8(any) == 0) continue;
    for (uint64_t places = PlacesOf(first) | PlacesOf(second) << 16 | PlacesOf(third) << 32 | PlacesOf(fourth) << 48;
         places != 0; places &= places - 1)
      if (!visit(at + static_cast<size_t>(std::countr_zero(places)))) return false;
  }
  return ForEachPairByWords(base, at, stop, visit);
}
#endif

// The fastest scanner the target has.
template <typename Visit>
bool ForEachPair(const char* base, size_t from, size_t stop, Visit&& visit) {
#if defined(__SSE2__)
  return ForEachPairByBlocks(base, from, stop, visit);
#else
  return ForEachPairByWords(base, from, stop, visit);
#endif
}

}  // namespace marker_pairs

// Calls start(position) or found_end(position) for each marker that starts
// in [begin, end), in increasing order, overlapping ones included; stops
// early, returning false, when a callback says so.
template <typename Start, typename End>
bool ForEachMarker(std::string_view image, size_t begin, size_t end, Start start, End found_end) {
  const char* base = image.data();
  // A marker starting at p holds the pair at p + 2 and must end (p + 4)
  // within the image; the range is clamped here, once, so that no sum
  // below can pass the image's size.
  const size_t stop = std::min(image.size(), std::min(end, image.size()) + 3);
  if (begin >= stop || stop - begin < 4) return true;
  return marker_pairs::ForEachPair(base, begin + 2, stop, [&](size_t pair) -> bool {
    const size_t position = pair - 2;
    if (base[position] == '#' && base[position + 1] == '1') return start(position);
    if (base[position] == '!' && base[position + 1] == '2') return found_end(position);
    return true;
  });
}

}  // namespace onebook::archive
