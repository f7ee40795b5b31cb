// Search index entries laid out by hand, as a forger would lay them out:
// any counts, records, dictionary and lists, with a valid checksum.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/zlib_codec.h"

namespace onebook::testing {

inline std::string IndexVarint(uint64_t value) {
  std::string out;
  for (; value >= 0x80; value >>= 7) out += static_cast<char>((value & 0x7F) | 0x80);
  out += static_cast<char>(value);
  return out;
}

inline std::string IndexFixed32(uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift & 0xFF);
  return out;
}

// A page record: the name, the payload as stored (its length and CRC-32),
// the length of its text, words listed.
inline std::string IndexPageRecord(std::string_view name, std::string_view payload = {}, uint64_t text_length = 0) {
  return IndexVarint(name.size()) + std::string(name) + IndexVarint(payload.size()) +
         IndexFixed32(archive::Crc32(payload)) + IndexVarint(text_length) + std::string(1, '\0');
}

struct IndexLayout {
  uint64_t group_size = 1;
  uint64_t page_count = 0;
  std::string pages;  // the page records, back to back
  uint64_t word_count = 0;
  std::string dictionary;  // 0x00, then each word followed by 0x00
  std::string lists;       // each word's list: head (length * 4 + kind), then the list
};

inline std::string LayOutIndex(const IndexLayout& layout) {
  std::string out("OBIX\x02", 5);
  out += IndexVarint(layout.group_size) + IndexVarint(layout.page_count) + IndexVarint(layout.word_count);
  out += layout.pages;
  out += IndexVarint(layout.dictionary.size()) + layout.dictionary + layout.lists;
  return out + IndexFixed32(archive::Crc32(out));
}

// `count` records of one page named `name`, with nothing in it.
inline std::string RepeatedPageRecords(std::string_view name, uint64_t count) {
  std::string record = IndexPageRecord(name);
  std::string pages;
  pages.reserve(record.size() * count);
  for (uint64_t i = 0; i < count; ++i) pages += record;
  return pages;
}

// An index claiming `words` empty words, each with an empty list, about
// two bytes a word: a reader that sets a record aside per word counted
// pays many times the index's size.
inline std::string EmptyWordsIndex(uint64_t words) {
  return LayOutIndex({.page_count = 1,
                      .pages = IndexPageRecord("A.HTM"),
                      .word_count = words,
                      .dictionary = std::string(words + 1, '\0'),
                      .lists = std::string(words, '\0')});
}

// An index of `pages` empty page records, nine bytes each.
inline std::string ManyPagesIndex(uint64_t pages) {
  return LayOutIndex({.page_count = pages,
                      .pages = RepeatedPageRecords("A", pages),
                      .word_count = 1,
                      .dictionary = std::string("\0a\0", 3),
                      .lists = std::string(1, '\0')});
}

// An index of `pages` pages in groups of one and `words` words that each
// hold "a" and are in every group but the first, in lists of the third
// kind: two bytes a word. Distinct words, in order, when `distinct`; the
// word "a" again and again otherwise.
inline std::string GroupsWithoutIndex(uint64_t pages, uint64_t words, bool distinct) {
  std::string dictionary(1, '\0');
  for (uint64_t word = 0; word < words; ++word) {
    if (distinct) {
      std::string digits = std::to_string(word);
      dictionary += "a" + std::string(8 - digits.size(), '0') + digits;
    } else {
      dictionary += "a";
    }
    dictionary += '\0';
  }
  std::string lists;
  lists.reserve(words * 2);
  for (uint64_t word = 0; word < words; ++word) lists += std::string("\x06\x00", 2);  // one byte: group 0
  return LayOutIndex({.page_count = pages,
                      .pages = RepeatedPageRecords("A", pages),
                      .word_count = words,
                      .dictionary = dictionary,
                      .lists = lists});
}

}  // namespace onebook::testing
