// An index of the words on a book's pages, which onebook build writes into
// the book as the internal entry "XIDX.MRVC", after every other entry. It
// tells the all-pages search which pages cannot hold a query, so that they
// need not be inflated; the pages it leaves are searched exactly as without
// it, in archive order. A book without the index, or with one that is
// damaged or of another format, is searched page by page as before, and a
// viewer that knows nothing of the index never reads it.
//
// Why no page that holds the query is ever left out
//
// The text search reports a page when the query q (SearchTextQuery: letter
// case folded, blanks one space, ends trimmed) occurs in the page's folded
// title or in its folded text (page_search.h, IndexedText); call the two,
// one space apart, L. Word bytes are the ASCII letters and digits and every
// byte from 0x80 up; a page's words are the maximal runs of word bytes in
// its L, and the index keeps each word with the pages whose L holds it. (A
// page that is not UTF-8 reads differently in each code page: the writer
// lists no words for it, and every search reads it.) The raw search of the
// bytes as stored never uses the index.
//
// Version 1 of the format held the words of the bytes as stored, markup
// included, with A-Z lowered; a text search does not trust it, and a book
// with such an index is searched page by page.
//
// Split q the same way into its maximal runs of word bytes. Where q occurs
// in L, every byte of a run is a word byte of L, so the run lies inside one
// word of L; and where q has a non-word byte next to the run, L has that
// same byte there, so that word ends there as well. Hence a run
//   - with a non-word byte of q on both sides is a whole word of L;
//   - with one on its left only is the beginning of a word of L;
//   - with one on its right only is the end of a word of L;
//   - that is all of q lies somewhere inside a word of L.
// A page whose L holds q therefore has, for every run, a word that equals,
// begins with, ends with or contains it, as the case may be. The index
// names the pages that have such a word for every run (or, pages being
// grouped, the groups that have one, a larger set), and the search reads
// those pages: it may read a page in vain, but never skips one that
// matches. A query without a word byte cannot be narrowed, and every page
// is read. A long query is narrowed by its kMaxNarrowingRuns longest runs:
// fewer conditions, each still one that a matching page meets.
//
// The index must describe the text the search will read. Each page's record
// holds the length and CRC-32 of its payload as stored and the length of
// its text. A page whose payload in the book is not the one recorded, or
// whose text the book's inflate limit refuses (the search must then fail on
// it as before), is read as if the index did not know it; so is a page with
// a word longer than kMaxWordLength, which the writer marks instead of
// listing its words. The index as a whole carries a CRC-32, and its reader
// checks every count and length against the bytes that remain.
//
// Only an index the book writer made is complete: a forged one can hide
// pages of its own book from the search, but never adds a result (a page is
// reported only once its text was searched) nor leads the reader outside
// its bytes.
//
// What an index may cost
//
// A forged index must cost no more than the pages it would spare. Its bytes
// are inflated under the book's inflate limit, as any entry's are. Every
// count is held to what the bytes left can hold before anything is set
// aside for it, and an index that is not as the writer lays it out (words
// empty or out of order, a list that is not one of ascending groups) is
// refused whole. What the reader keeps beside the bytes is one mark per
// kWordsPerMark words, and a record per page; in a book, the index may
// describe no more pages than the entry scan reports, nor record more
// payload bytes than the book holds, nor name one payload twice. A search
// then costs, for each run of the query, one pass over the dictionary and
// the lists it meets and a set of one bit per group, whatever the lists
// say: a word in all groups but a few costs the few, never the groups. An
// index over these bounds is not used, and every page is read.
//
// Layout (integers are LEB128 varints unless said otherwise):
//   "OBIX" 0x02                 magic and format version
//   group size, page count, word count
//   per page: name length, name, payload length,
//             payload CRC-32 (4 bytes, little-endian),
//             text length, flags (1 byte: 1 = words not listed)
//   dictionary length, dictionary: 0x00, then every word followed by 0x00,
//             the words in ascending byte order
//   per word, in dictionary order: list length * 4 + kind, list:
//             kind 0: the groups holding the word, ascending: the first,
//                     then each one's distance from the one before, less 1
//             kind 1: one bit per group, group g at bit g % 8 of byte g / 8
//             kind 2: the groups not holding the word, coded as kind 0
//   CRC-32 of everything before it (4 bytes, little-endian)
// Page p (counted from 0 in the order above) belongs to group
// p / group size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/book_image.h"
#include "archive/book_writer.h"

namespace onebook::search {

// An ASCII letter or digit, or any byte from 0x80 up.
constexpr bool IsWordByte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         byte >= 0x80;
}

inline constexpr size_t kMaxWordLength = 256;
inline constexpr size_t kMaxNarrowingRuns = 16;
// Where each kWordsPerMark-th word and its list begin: a word is found from
// the mark before it, by at most kWordsPerMark - 1 steps.
inline constexpr size_t kWordsPerMark = 16;

// What the index records of a page: the builder holds the name, the reader
// views it in the index's bytes.
template <typename Name>
struct IndexedPage {
  Name name;
  uint64_t payload_length = 0;
  uint32_t payload_crc = 0;
  uint64_t text_length = 0;
  bool words_listed = true;
};

// Collects the words of the pages as the book is written, and lays out the
// index.
class SearchIndexBuilder {
 public:
  // A page as stored: its entry name, its inflated bytes, its payload. Its
  // words are those of IndexedText.
  void AddPage(std::string_view name, std::string_view content, std::string_view payload);
  size_t page_count() const { return pages_.size(); }

  // The index bytes, with the pages in groups of `group_size` (at least 1).
  std::string Encode(uint64_t group_size) const;

 private:
  using Page = IndexedPage<std::string>;
  // The number of a word (lower-cased), added when new. A book has millions
  // of words to look up: the words live back to back in one string, found
  // through an open-addressing table.
  uint32_t WordNumber(std::string_view word, uint64_t hash);
  std::string_view Word(uint32_t number) const;
  void GrowTable();

  std::vector<Page> pages_;
  std::string word_text_;
  std::vector<size_t> word_ends_;     // by number: where the word ends in word_text_
  std::vector<uint64_t> word_hashes_;  // by number
  std::vector<uint32_t> slots_;        // word number + 1, or 0 for a free slot
  int slot_shift_ = 64;
  std::vector<uint32_t> last_page_;                // by number: the last page that held it, + 1
  std::vector<std::vector<uint32_t>> word_pages_;  // by number: pages, ascending
  std::vector<uint32_t> page_words_;               // the page being added: its words, once each
};

// Closes a book being written with its index: the pages go by, and the
// index follows them with its pages in the smallest groups (1, 2, 4, ...)
// whose entry adds at most a tenth to the book, stored as it is when that
// fits and compressed otherwise. A book no such index fits gets none.
class SearchIndexWriter : public archive::EntryWatcher {
 public:
  void Stored(std::string_view name, std::string_view content, std::string_view payload) override;
  std::string ClosingName() const override;
  std::string ClosingPayload(uint64_t book_size) override;

  // The group size written, 0 when no index was written.
  uint64_t group_size() const { return group_size_; }

 private:
  SearchIndexBuilder builder_;
  uint64_t group_size_ = 0;
};

class SearchIndex;

// Which pages of the book one search must read.
class PageFilter {
 public:
  // Every page: no index, or a query it cannot narrow.
  PageFilter() = default;

  bool MayHold(std::string_view name) const;
  bool narrowed() const { return index_ != nullptr; }

 private:
  friend class SearchIndex;
  const SearchIndex* index_ = nullptr;
  std::vector<bool> pages_;  // by page number
};

class SearchIndex {
 public:
  using Page = IndexedPage<std::string_view>;

  // The index in `bytes`; nothing unless they are one whole, undamaged index
  // of this format describing at most `max_pages` pages.
  static std::optional<SearchIndex> Parse(std::string bytes, uint64_t max_pages = UINT64_MAX);

  // The index entry of `book`, its pages checked against the book's; nothing
  // when the book has none, or one that cannot be inflated or parsed, or
  // that does not fit the book (see above).
  static std::optional<SearchIndex> Load(const archive::BookImage& book);

  const std::vector<Page>& pages() const { return pages_; }
  uint64_t group_size() const { return group_size_; }

  // Which pages (by number) may hold `query`, a normalised query; nothing
  // when the index cannot narrow it (no word byte).
  std::optional<std::vector<bool>> PagesThatMayHold(std::string_view query) const;

  // Which pages of the loaded book a search for `query` must read: those the
  // index lets through, and every page it does not describe as the book
  // holds it.
  PageFilter Filter(std::string_view query) const;

 private:
  struct WordList {
    uint8_t kind;
    std::string_view bytes;
  };
  // A word of the dictionary, and where its list begins.
  struct WordAt {
    size_t word_start;  // in dictionary_
    size_t list_start;  // in lists_
  };
  class WordWalk;
  class RunGroups;
  friend class PageFilter;
  SearchIndex() = default;
  bool ReadWords(uint64_t word_count);
  bool CheckAgainst(const archive::BookImage& book);
  uint64_t group_count() const;
  WordList ListAt(size_t list_start, size_t* next) const;
  std::vector<uint64_t> GroupsWithWord(std::string_view pattern, size_t run_offset) const;

  std::unique_ptr<const std::string> bytes_;  // everything below views into it
  uint64_t group_size_ = 1;
  std::vector<Page> pages_;
  std::string_view dictionary_;
  std::string_view lists_;     // every word's list, in dictionary order
  std::vector<WordAt> marks_;  // words 0, kWordsPerMark, 2 * kWordsPerMark, ...
  // The pages the book holds as the index describes them: name -> number.
  std::unordered_map<std::string_view, size_t> matching_pages_;
};

}  // namespace onebook::search
