// The archive on an arbitrary image: the indexed lookup and scan must answer
// exactly as the plain search of the whole image does, each entry's own
// payload (what extraction writes) must be the one the plain scan finds,
// inflation must hold to its limit, and the all-pages search must report
// what a page-by-page search through the plain lookup finds. The input is
// the whole image, so real books are the seeds.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "archive/extract.h"
#include "archive/linear_lookup.h"
#include "archive/marker_search.h"
#include "archive/zlib_codec.h"
#include "fuzz/fuzz_support.h"
#include "search/page_search.h"
#include "text/ascii.h"

namespace onebook::fuzzing {
namespace {

using archive::BookImage;
using archive::EZDecompressionError;
using archive::PayloadLocation;

// Small enough that a zlib bomb in a few KB costs milliseconds; the limit
// logic is the same at any size.
constexpr size_t kInflateLimit = size_t{1} << 20;
// Each probe searches the image linearly once; this keeps a run fast.
constexpr size_t kMaxProbes = 96;
constexpr size_t kMaxSearchedNameBytes = size_t{64} << 10;

struct Inflated {
  bool failed = false;
  std::string message;
  std::string bytes;
};

Inflated InflateCaught(std::string_view payload, size_t limit,
                       std::string (*inflate)(std::string_view, size_t) = archive::InflateBuffer) {
  Inflated result;
  try {
    result.bytes = inflate(payload, limit);
  } catch (const EZDecompressionError& error) {
    result.failed = true;
    result.message = error.what();
  }
  return result;
}

// An entry's bytes found by the plain search, inflated as FindEntry does.
Inflated FindLinear(std::string_view image, std::string_view name) {
  PayloadLocation location = archive::LocatePayloadLinear(image, text::UpperCaseAscii(name));
  if (!location.found) return {};
  return InflateCaught(image.substr(location.begin, location.end - location.begin), kInflateLimit);
}

Inflated FindIndexed(const BookImage& book, std::string_view name) {
  Inflated result;
  try {
    result.bytes = book.FindEntry(name);
  } catch (const EZDecompressionError& error) {
    result.failed = true;
    result.message = error.what();
  }
  return result;
}

// libdeflate inflates and zlib takes over whatever it refuses: a failure is
// zlib's, message and all, and a success gives zlib's bytes. The one way the
// two part (zlib_codec.h): a stream of several blocks whose later block
// holds what RFC 1951 rules out, read by libdeflate, where zlib says "data
// error".
void CheckAgainstZlib(std::string_view payload) {
  Inflated fast = InflateCaught(payload, kInflateLimit);
  Inflated zlib = InflateCaught(payload, kInflateLimit, archive::InflateBufferWithZlib);
  if (fast.failed) {
    FUZZ_CHECK(zlib.failed && fast.message == zlib.message);
  } else if (zlib.failed) {
    FUZZ_CHECK(zlib.message == "data error" && payload.size() > 2 && (payload[2] & 1) == 0);
  } else {
    FUZZ_CHECK(fast.bytes == zlib.bytes);
  }
}

// The limit is exact: a stream that inflates to n bytes passes with a limit
// of n and fails, saying so, with n - 1.
void CheckInflateLimit(std::string_view payload) {
  CheckAgainstZlib(payload);
  Inflated full = InflateCaught(payload, kInflateLimit);
  if (full.failed) return;
  FUZZ_CHECK(full.bytes.size() <= kInflateLimit);
  Inflated exact = InflateCaught(payload, full.bytes.size());
  FUZZ_CHECK(!exact.failed && exact.bytes == full.bytes);
  if (full.bytes.empty()) return;
  Inflated short_by_one = InflateCaught(payload, full.bytes.size() - 1);
  FUZZ_CHECK(short_by_one.failed && short_by_one.message == "insufficient memory");
}

std::vector<std::string> ScanLinear(std::string_view image) {
  std::vector<std::string> names;
  archive::EntryScanLinear(image, [&](std::string_view name) { names.emplace_back(name); });
  return names;
}

// Names worth looking up: those the scan reports and near misses of them
// (other case, one byte short, one byte long), the texts after markers
// (which reach the end-key cases), the empty name and the image's tail.
std::vector<std::string> ProbeNames(std::string_view image, const std::vector<std::string>& scanned) {
  std::set<std::string> probes = {""};
  auto add = [&](std::string_view name) {
    if (probes.size() < kMaxProbes) probes.emplace(name);
  };
  for (const std::string& name : scanned) {
    if (probes.size() >= kMaxProbes) break;
    add(name);
    add(text::LowerCaseAscii(name));
    if (!name.empty()) add(std::string_view(name).substr(0, name.size() - 1));
    add(name + "X");
  }
  for (std::string_view marker : {archive::StartMarker(), archive::EndMarker()}) {
    for (size_t at = image.find(marker); at != std::string_view::npos && probes.size() < kMaxProbes;
         at = image.find(marker, at + 1)) {
      std::string_view after = image.substr(at + marker.size());
      for (size_t length : {1, 3, 9, 14}) add(after.substr(0, length));
    }
  }
  add(image.substr(image.size() - std::min<size_t>(image.size(), 6)));
  return {probes.begin(), probes.end()};
}

void CheckLookups(const BookImage& book, const std::vector<std::string>& probes) {
  std::string_view image = book.bytes();
  for (const std::string& name : probes) {
    PayloadLocation indexed = book.LocateEntry(name);
    PayloadLocation linear = archive::LocatePayloadLinear(image, text::UpperCaseAscii(name));
    FUZZ_CHECK(indexed.found == linear.found);
    FUZZ_CHECK(indexed.begin == linear.begin);
    FUZZ_CHECK(indexed.end == linear.end);
    FUZZ_CHECK(indexed.begin <= image.size() && indexed.end <= image.size());

    Inflated found = FindIndexed(book, name);
    Inflated reference = FindLinear(image, name);
    FUZZ_CHECK(found.failed == reference.failed);
    FUZZ_CHECK(found.message == reference.message);
    FUZZ_CHECK(found.bytes == reference.bytes);
    if (linear.found && linear.end > linear.begin)
      CheckInflateLimit(image.substr(linear.begin, linear.end - linear.begin));
  }
}

// What extraction reads: each name once, with its own entry's payload, as
// the plain scan finds them, and no name holds a NUL byte. Extraction's
// rules split names into folders: a sample is enough.
void CheckOwnPayloads(const BookImage& book) {
  std::vector<std::pair<std::string, PayloadLocation>> linear;
  std::set<std::string> seen;
  archive::EntryScanLinear(book.bytes(), [&](std::string_view name, const PayloadLocation& payload) {
    if (seen.insert(std::string(name)).second) linear.emplace_back(name, payload);
  });
  size_t at = 0;
  book.ForEachDistinctEntry([&](std::string_view name, const PayloadLocation& payload) {
    FUZZ_CHECK(at < linear.size() && linear[at].first == name);
    FUZZ_CHECK(linear[at].second.begin == payload.begin && linear[at].second.end == payload.end);
    FUZZ_CHECK(payload.begin <= payload.end && payload.end <= book.bytes().size());
    FUZZ_CHECK(name.find('\0') == std::string_view::npos);
    if (at < kMaxProbes) (void)archive::ClassifyEntryForExtraction(name);
    ++at;
  });
  FUZZ_CHECK(at == linear.size());
}

struct SearchOutcome {
  std::vector<std::string> names;
  std::vector<std::string> captions;
  bool failed = false;
};

// Every page of the plain scan, in order and each name once, looked up by the plain search,
// lowered and searched; the first entry that cannot be inflated ends it.
SearchOutcome SearchLinear(std::string_view image, const std::vector<std::string>& scanned,
                           std::string_view query) {
  SearchOutcome outcome;
  std::set<std::string> seen;  // a name met again is the same page
  for (const std::string& name : scanned) {
    if (!search::IsSearchablePage(name) || !seen.insert(name).second) continue;
    Inflated page = FindLinear(image, name);
    if (page.failed) {
      outcome.failed = true;
      break;
    }
    if (text::LowerCaseAscii(page.bytes).find(query) == std::string::npos) continue;
    outcome.names.push_back(name);
    outcome.captions.push_back(search::PageCaption(page.bytes, name));
  }
  return outcome;
}

SearchOutcome SearchIndexed(const BookImage& book, std::string_view query) {
  SearchOutcome outcome;
  try {
    // The byte search: the reference reads the pages' bytes the same way.
    search::SearchAllPages(
        book, query,
        [&](const search::PageMatch& match) {
          outcome.names.push_back(match.name);
          outcome.captions.push_back(match.caption);
        },
        {}, nullptr, search::SearchMode::kRaw);
  } catch (const EZDecompressionError&) {
    outcome.failed = true;
  }
  return outcome;
}

void CheckSearch(const BookImage& book, const std::vector<std::string>& scanned, std::string_view typed) {
  std::string query = search::NormalizeQuery(typed);
  if (query.empty()) return;
  SearchOutcome found = SearchIndexed(book, query);
  SearchOutcome reference = SearchLinear(book.bytes(), scanned, query);
  FUZZ_CHECK(found.failed == reference.failed);
  FUZZ_CHECK(found.names == reference.names);
  FUZZ_CHECK(found.captions == reference.captions);
}

// The markers ForEachMarker reports in [begin, end) of `image` are those a
// plain comparison at every place finds, in the same order.
void CheckMarkers(std::string_view image, size_t begin, size_t end) {
  std::vector<std::pair<size_t, bool>> scanned, plain;
  archive::ForEachMarker(
      image, begin, end,
      [&](size_t position) {
        scanned.emplace_back(position, true);
        return true;
      },
      [&](size_t position) {
        scanned.emplace_back(position, false);
        return true;
      });
  for (size_t p = begin; p < end && p + archive::kMarkerLength <= image.size(); ++p) {
    std::string_view here = image.substr(p, archive::kMarkerLength);
    if (here == archive::StartMarker() || here == archive::EndMarker())
      plain.emplace_back(p, here == archive::StartMarker());
  }
  FUZZ_CHECK(scanned == plain);
}

// What indexing `image` costs, searched plainly: the bytes after each start
// marker up to the next 0xB6 (when there is one), and after each end marker
// up to the next start marker; every marker past the limit counts as more
// than any image.
uint64_t IndexCost(std::string_view image) {
  std::vector<size_t> starts, ends;
  archive::ForEachMarker(
      image, 0, image.size(),
      [&](size_t position) {
        starts.push_back(position);
        return true;
      },
      [&](size_t position) {
        ends.push_back(position);
        return true;
      });
  if (starts.size() + ends.size() > archive::EntryIndex::kMaxMarkers) return UINT64_MAX;
  uint64_t cost = 0;
  for (size_t start : starts) {
    size_t terminator = image.find(archive::kNameTerminator, start + archive::kMarkerLength);
    if (terminator != std::string_view::npos) cost += terminator - start - archive::kMarkerLength;
  }
  for (size_t end : ends) {
    auto next = std::upper_bound(starts.begin(), starts.end(), end + archive::kMarkerLength - 1);
    cost += (next == starts.end() ? image.size() : *next) - end - archive::kMarkerLength;
  }
  return cost;
}

}  // namespace
}  // namespace onebook::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace onebook;
  using namespace onebook::fuzzing;
  std::string_view input = AsText(data, size);
  CheckMarkers(input, 0, input.size());
  CheckMarkers(input, input.size() / 3, input.size() - input.size() / 4);
  std::vector<std::string> scanned = ScanLinear(input);
  std::optional<archive::BookImage> opened;
  try {
    opened.emplace(archive::BookImage::FromBytes(std::string(input)));
  } catch (const archive::BookRefusedError&) {
    // Only an image that would cost more to index than its size allows.
    FUZZ_CHECK(IndexCost(input) > input.size() + (uint64_t{1} << 20));
    return 0;
  }
  archive::BookImage& book = *opened;
  book.set_inflate_limit(kInflateLimit);
  FUZZ_CHECK(IndexCost(input) <= input.size() + (uint64_t{1} << 20));

  FUZZ_CHECK(book.EntryScan() == scanned);
  for (const std::string& name : scanned) FUZZ_CHECK(name.size() <= archive::kMaxEntryNameLength);

  CheckLookups(book, ProbeNames(input, scanned));
  // The input as one zlib stream: the fuzzer shapes inflation directly.
  CheckInflateLimit(input);

  // An image of overlapping markers can make a few KB scan as a megabyte of
  // names; searching that twice only slows the fuzzer down, and the search
  // loop is the same on a smaller image.
  size_t scanned_bytes = 0;
  for (const std::string& name : scanned) scanned_bytes += name.size();
  if (scanned_bytes > kMaxSearchedNameBytes) return 0;
  CheckOwnPayloads(book);
  CheckSearch(book, scanned, "e");
  CheckSearch(book, scanned, input.substr(input.size() - std::min<size_t>(input.size(), 5)));
  return 0;
}
