#include "search/query_finder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/ascii.h"

namespace onebook::search {
namespace {

#if defined(__SSE2__)
// The bytes that read as `wanted` once A-Z are lowered: for a letter a-z,
// the byte OR 0x20 equals it (the letter and its capital); for any other
// byte, only itself.
struct FoldedByte {
  explicit FoldedByte(char wanted)
      : fold(_mm_set1_epi8(static_cast<char>(wanted >= 'a' && wanted <= 'z' ? 0x20 : 0))),
        value(_mm_set1_epi8(wanted)) {}
  __m128i Matches(__m128i bytes) const { return _mm_cmpeq_epi8(_mm_or_si128(bytes, fold), value); }
  __m128i fold;
  __m128i value;
};
#endif

}  // namespace

QueryFinder::QueryFinder(std::string_view query) : query_(query) {}

bool QueryFinder::MatchesAt(const char* text) const {
  for (size_t j = 0; j < query_.size(); ++j)
    if (text::AsciiLower(text[j]) != query_[j]) return false;
  return true;
}

size_t QueryFinder::Find(std::string_view text) const {
  const size_t length = query_.size();
  if (length == 0) return 0;
  if (text.size() < length) return npos;
  const size_t starts = text.size() - length + 1;  // where a match may begin
  size_t at = 0;
#if defined(__SSE2__)
  // Sixteen starts at a time: a start is worth a full comparison only where
  // both the query's first and its last byte match (the idea of Wojciech
  // Mula's SIMD substring search). Both loads stay inside the text.
  const FoldedByte first(query_.front());
  const FoldedByte last(query_.back());
  for (; at + 16 <= starts; at += 16) {
    __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + length - 1));
    auto candidates =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first.Matches(heads), last.Matches(tails))));
    for (; candidates != 0; candidates &= candidates - 1) {
      size_t start = at + static_cast<size_t>(__builtin_ctz(candidates));
      if (MatchesAt(text.data() + start)) return start;
    }
  }
#endif
  for (; at < starts; ++at)
    if (MatchesAt(text.data() + at)) return at;
  return npos;
}

}  // namespace onebook::search
