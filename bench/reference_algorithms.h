// The plain algorithms the book format was first read with, kept here as the
// yardstick the benchmarks measure the index and the search against:
//
// - every search is a naive position-by-position comparison starting at the
//   first byte of the image (no memmem, no index, nothing remembered);
// - a lookup searches the whole image twice, for the start key and then,
//   again from the first byte, for the end key;
// - the entry scan tests every byte position for the start marker;
// - inflation grows its output by one fixed step (the input size rounded up
//   to 256) each time zlib fills it;
// - the search of all pages scans the entries, looks each page up from the
//   first byte again, lowers a copy of it and searches it naively.
//
// They must give exactly the answers of the project's code; the benchmarks
// check that before they time anything.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/linear_lookup.h"
#include "search/page_search.h"

namespace onebook::bench {

inline constexpr size_t kNotFound = static_cast<size_t>(-1);

// The first position (from 0) where `needle` occurs in `haystack`, comparing
// at every position in turn; kNotFound when absent or when needle is empty.
size_t NaivePos(std::string_view needle, std::string_view haystack);

// Where the payload of the entry `name` lies: the start key and the end key
// each searched naively from the first byte.
archive::PayloadLocation ReferenceLocate(std::string_view image, std::string_view name);

// Inflation growing the output one fixed step at a time. Throws
// archive::EZDecompressionError with zlib's message.
std::string ReferenceInflate(std::string_view input);

// ReferenceLocate, then ReferenceInflate; empty when the entry is absent.
std::string ReferenceFindEntry(std::string_view image, std::string_view name);

// Every byte position tested for the start marker; the first occurrence
// skipped; each later one reported with the bytes up to the next 0xB6,
// trimmed. A marker with no 0xB6 after it is skipped.
void ReferenceEntryScan(std::string_view image, const std::function<void(std::string_view)>& visit);

// The search of all pages for the typed query, in archive order.
std::vector<search::PageMatch> ReferenceSearchAllPages(std::string_view image,
                                                       std::string_view typed_query);

}  // namespace onebook::bench
