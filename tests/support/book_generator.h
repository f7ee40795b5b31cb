// Large, realistic books made on the fly for benchmarks and load tests:
// a stand-in viewer followed by an archive of HTML and text pages, pictures,
// a style sheet and the settings entry, in ascending byte order of names.
//
// The same plan always gives the same bytes, on any number of threads: every
// entry's content comes from its own generator seeded by the plan's seed and
// the entry's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace onebook::testing {

struct BookPlan {
  uint64_t seed = 1;
  // Page entries (".HTM" mostly, some ".HTML" and ".TXT"), "INDEX.HTM"
  // among them. At least 1.
  size_t page_count = 100;
  // Picture entries (".JPG", every fourth ".PNG") of incompressible bytes.
  size_t picture_count = 10;
  // Inflated bytes of all pages together, about; split unevenly between
  // them (each page between half and one and a half times the mean).
  uint64_t page_text_bytes = uint64_t{1} << 20;
  // Size of the whole image, about: the pictures share whatever the viewer,
  // the pages and the other entries leave. 0, or too small to leave room:
  // each picture gets about kDefaultPictureSize bytes.
  uint64_t image_size = 0;
  // zlib level of the page payloads (pictures are stored: deflating random
  // bytes gains nothing and would only slow generation down).
  int page_level = 6;
  // Bytes of the stand-in viewer ahead of the archive.
  size_t viewer_size = size_t{512} << 10;
  // Worker threads; 0 means one per processor.
  unsigned threads = 0;
};

inline constexpr size_t kDefaultPictureSize = size_t{16} << 10;

// A word planted on known pages, so that a search has a known answer. No
// other page holds it, in any letter case; the generated vocabulary cannot
// form it.
struct PlantedWord {
  std::string word;                // lower case, as a normalised query
  std::vector<std::string> pages;  // entry names holding it, archive order
};

struct GeneratedBook {
  std::string image;
  size_t archive_offset = 0;                // where the first entry starts
  std::vector<std::string> names;           // every entry, archive order
  std::vector<std::string> pages;           // the page entries, archive order
  std::vector<std::string> pictures;        // the picture entries, archive order
  std::vector<std::string> untitled_pages;  // pages without a title element
  std::vector<PlantedWord> planted;
  uint64_t page_text_bytes = 0;             // inflated bytes of all pages

  // The planted word `word`; throws std::out_of_range when there is none.
  const PlantedWord& Planted(std::string_view word) const;
};

// Builds the book the plan describes. Throws std::invalid_argument for a
// plan without pages.
GeneratedBook GenerateBook(const BookPlan& plan);

// Writes a book image to `path`, replacing any file there. Throws
// std::runtime_error when it cannot.
void WriteBookFile(std::string_view image, const std::string& path);

// 10,000 entries in about 100 MB: 8,498 pages of about 8 KB of text, 1,500
// pictures filling the rest, the style sheet and the settings entry.
BookPlan LargeLookupBookPlan();

// `page_count` pages of about 20 KB of text each (10,000 pages: about 200 MB
// of text) and a few pictures: a book where searching costs what inflating
// the text costs.
BookPlan LargeTextBookPlan(size_t page_count = 10000);

}  // namespace onebook::testing
