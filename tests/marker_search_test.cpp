#include "archive/marker_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "archive/entry_format.h"

namespace onebook::archive {
namespace {

struct Found {
  std::vector<size_t> starts, ends, order;
  bool operator==(const Found&) const = default;
};

// The markers starting in [begin, end) by comparing at every place.
Found PlainMarkers(std::string_view image, size_t begin, size_t end) {
  Found found;
  for (size_t p = begin; p < end && p + kMarkerLength <= image.size(); ++p) {
    std::string_view here = image.substr(p, kMarkerLength);
    if (here == StartMarker()) found.starts.push_back(p);
    if (here == EndMarker()) found.ends.push_back(p);
    if (here == StartMarker() || here == EndMarker()) found.order.push_back(p);
  }
  return found;
}

// What ForEachMarker reports, stopping after `limit` markers; `completed`
// is what it returned.
Found ScannedMarkers(std::string_view image, size_t begin, size_t end, size_t limit, bool& completed) {
  Found found;
  auto note = [&](std::vector<size_t>& kind, size_t position) {
    kind.push_back(position);
    found.order.push_back(position);
    return found.order.size() < limit;
  };
  completed = ForEachMarker(
      image, begin, end, [&](size_t p) { return note(found.starts, p); },
      [&](size_t p) { return note(found.ends, p); });
  return found;
}

// The image's bytes up to `stop` alone on the heap, so that a scanner
// reading past its range reads past the allocation (which the sanitizer
// build reports).
std::vector<char> Exactly(std::string_view image, size_t stop) { return {image.begin(), image.begin() + stop}; }

// Every scanner of the pair, the portable ones included, on every target.
template <typename Visit>
std::vector<std::pair<const char*, std::function<bool(const char*, size_t, size_t, Visit&)>>> Scanners() {
  return {
      {"plain", [](const char* b, size_t f, size_t s, Visit& v) { return marker_pairs::ForEachPairPlain(b, f, s, v); }},
      {"words", [](const char* b, size_t f, size_t s, Visit& v) { return marker_pairs::ForEachPairByWords(b, f, s, v); }},
#if defined(__SSE2__)
      {"blocks", [](const char* b, size_t f, size_t s, Visit& v) { return marker_pairs::ForEachPairByBlocks(b, f, s, v); }},
#endif
  };
}

void ExpectPairScannersAgree(std::string_view image, const std::string& what) {
  using Visit = std::function<bool(size_t)>;
  for (size_t from = 0; from <= image.size(); ++from) {
    for (size_t stop = from; stop <= image.size(); ++stop) {
      std::vector<size_t> expected;
      for (size_t at = from; at + 1 < stop; ++at)
        if (image[at] == '!' && image[at + 1] == '#') expected.push_back(at);
      std::vector<char> bytes = Exactly(image, stop);
      for (const auto& [name, scan] : Scanners<Visit>()) {
        std::vector<size_t> seen;
        Visit all = [&](size_t at) { return seen.push_back(at), true; };
        ASSERT_TRUE(scan(bytes.data(), from, stop, all));
        ASSERT_EQ(seen, expected) << name << " on " << what << " [" << from << ", " << stop << ")";
        if (expected.empty()) continue;
        // Stopped by its visitor at the last pair, a scanner reports false.
        seen.clear();
        Visit until_last = [&](size_t at) { return seen.push_back(at), seen.size() < expected.size(); };
        ASSERT_FALSE(scan(bytes.data(), from, stop, until_last)) << name << " on " << what;
        ASSERT_EQ(seen, expected) << name << " on " << what;
      }
    }
  }
}

void ExpectMarkersAsPlain(std::string_view image, const std::string& what) {
  std::vector<size_t> ends_of_range;
  for (size_t end = 0; end <= image.size() + 4; ++end) ends_of_range.push_back(end);
  ends_of_range.push_back(static_cast<size_t>(-1));
  for (size_t begin = 0; begin <= image.size() + 1; ++begin) {
    for (size_t end : ends_of_range) {
      if (end < begin) continue;
      Found expected = PlainMarkers(image, begin, end);
      std::vector<char> bytes = Exactly(image, image.size());
      std::string_view held(bytes.data(), bytes.size());
      bool completed = false;
      ASSERT_EQ(ScannedMarkers(held, begin, end, SIZE_MAX, completed), expected)
          << what << " [" << begin << ", " << end << ")";
      ASSERT_TRUE(completed);
      // Stopped at each marker in turn, the scan reports exactly those before it.
      for (size_t limit = 1; limit <= expected.order.size(); ++limit) {
        Found partial = ScannedMarkers(held, begin, end, limit, completed);
        ASSERT_FALSE(completed);
        ASSERT_EQ(partial.order, std::vector<size_t>(expected.order.begin(), expected.order.begin() + limit))
            << what << " [" << begin << ", " << end << ") stopping after " << limit;
      }
    }
  }
}

// Images on which a block- or word-wide scan can go wrong: markers at the
// very start and end, pairs across the edge of a 16-byte block and of a
// 64-byte stride, overlapping markers, images shorter than a block, and
// bytes one off from the pair's (the word scan's borrow can flag them).
std::vector<std::pair<std::string, std::string>> EdgeImages() {
  std::vector<std::pair<std::string, std::string>> images = {
      {"empty", ""},
      {"a start marker alone", "#1!#"},
      {"an end marker alone", "!2!#"},
      {"the pair alone", "!#"},
      {"markers cut short", "#1!!2!"},
      {"overlapping pairs", "!#!#!#!#"},
      {"start markers sharing a byte", "#1!#1!#1!#"},
      {"an end marker then a start marker sharing a byte", "!2!#1!#"},
      {"an end marker overlapping another", "!2!2!#"},
      {"bytes next to the pair's", " \"!\"! #\x20\x21\x22\x23!\xa1\xa3#\x01!#"},
  };
  for (size_t offset : {13, 14, 15, 16, 17, 29, 30, 31, 32, 47, 60, 61, 62, 63, 64, 65, 66, 77}) {
    for (std::string_view marker : {StartMarker(), EndMarker()}) {
      std::string image(offset, 'x');
      image.append(marker);
      images.emplace_back("a marker at " + std::to_string(offset) + " at the end", image);
      image.append(70 - offset % 16, 'y');
      images.emplace_back("a marker at " + std::to_string(offset), image);
    }
  }
  std::string every_stride;
  for (int i = 0; i < 2; ++i) every_stride += std::string(60, '.') + "#1!#" + std::string(61, '.') + "!2!#";
  images.emplace_back("markers across every stride", every_stride);
  return images;
}

TEST(MarkerSearch, FindsEveryMarkerInEveryRangeOfEdgeImages) {
  for (const auto& [what, image] : EdgeImages()) {
    ExpectMarkersAsPlain(image, what);
    ExpectPairScannersAgree(image, what);
  }
}

TEST(MarkerSearch, AgreesWithAPlainSearchOnRandomImages) {
  std::mt19937 random(2718);
  const std::string alphabet = "#1!2 \"\x01x\xa1\xa3";
  for (int round = 0; round < 200; ++round) {
    std::string image(random() % 150, 'x');
    for (char& c : image) c = alphabet[random() % alphabet.size()];
    ExpectMarkersAsPlain(image, "random image " + std::to_string(round));
    ExpectPairScannersAgree(image, "random image " + std::to_string(round));
  }
}

}  // namespace
}  // namespace onebook::archive
