#include "search/search_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_set>

#include "archive/entry_format.h"
#include "archive/zlib_codec.h"
#include "search/page_search.h"
#include "text/ascii.h"

namespace onebook::search {
namespace {

constexpr std::string_view kMagic("OBIX\x02", 5);
constexpr uint8_t kWordsNotListed = 1;
constexpr uint8_t kGroupList = 0;
constexpr uint8_t kGroupBits = 1;
constexpr uint8_t kGroupsWithout = 2;
constexpr auto kWordBytes = [] {
  std::array<bool, 256> bytes{};
  for (int byte = 0; byte < 256; ++byte) bytes[byte] = IsWordByte(static_cast<char>(byte));
  return bytes;
}();
// The least a page record takes: a name of one byte and every number in one.
constexpr size_t kSmallestPageRecord = 1 + 1 + 1 + 4 + 1 + 1;
// The least a word takes: one byte and its 0x00 in the dictionary, and a
// list head of one byte.
constexpr size_t kSmallestWord = 3;

// ---------------------------------------------------------------------------
// Writing

void PutVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

size_t VarintLength(uint64_t value) { return value < 0x80 ? 1 : 1 + VarintLength(value >> 7); }

void PutFixed32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift & 0xFF);
}

// Ascending groups, each after the first as its distance from the one
// before less one.
std::string GroupList(const std::vector<uint64_t>& groups) {
  std::string out;
  for (size_t i = 0; i < groups.size(); ++i) PutVarint(out, i == 0 ? groups[0] : groups[i] - groups[i - 1] - 1);
  return out;
}

size_t GroupListLength(const std::vector<uint64_t>& groups) {
  size_t length = 0;
  for (size_t i = 0; i < groups.size(); ++i) length += VarintLength(i == 0 ? groups[0] : groups[i] - groups[i - 1] - 1);
  return length;
}

// The shortest of the three codings of a word's groups, with its kind.
std::pair<uint8_t, std::string> CodeGroups(const std::vector<uint64_t>& groups, uint64_t group_count) {
  size_t as_list = GroupListLength(groups);
  size_t as_bits = (group_count + 7) / 8;
  if (groups.size() * 2 > group_count) {
    std::vector<uint64_t> without;
    size_t next = 0;
    for (uint64_t group = 0; group < group_count; ++group) {
      if (next < groups.size() && groups[next] == group) {
        ++next;
      } else {
        without.push_back(group);
      }
    }
    if (GroupListLength(without) < std::min(as_list, as_bits)) return {kGroupsWithout, GroupList(without)};
  }
  if (as_list <= as_bits) return {kGroupList, GroupList(groups)};
  std::string bits(as_bits, '\0');
  for (uint64_t group : groups) bits[group / 8] = static_cast<char>(bits[group / 8] | 1 << (group % 8));
  return {kGroupBits, bits};
}

// ---------------------------------------------------------------------------
// Reading

// Reads the index front to back; any read past the end fails it for good.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  bool ok() const { return ok_; }
  bool done() const { return rest_.empty(); }
  size_t left() const { return rest_.size(); }

  uint64_t Varint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (rest_.empty()) return Fail();
      auto byte = static_cast<unsigned char>(rest_.front());
      rest_.remove_prefix(1);
      if (shift == 63 && byte > 1) return Fail();  // past 64 bits
      value |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if (byte < 0x80) return value;
    }
    return Fail();
  }
  std::string_view Bytes(uint64_t count) {
    if (count > rest_.size()) {
      Fail();
      return {};
    }
    std::string_view bytes = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return bytes;
  }
  uint32_t Fixed32() {
    std::string_view bytes = Bytes(4);
    uint32_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
  }

 private:
  uint64_t Fail() {
    ok_ = false;
    rest_ = {};
    return 0;
  }
  std::string_view rest_;
  bool ok_ = true;
};

uint32_t Fixed32At(std::string_view bytes) { return Reader(bytes).Fixed32(); }

// A set of groups, one bit each.
using GroupSet = std::vector<uint64_t>;

GroupSet NoGroups(uint64_t count) { return GroupSet((count + 63) / 64, 0); }

GroupSet AllGroups(uint64_t count) {
  GroupSet set((count + 63) / 64, ~uint64_t{0});
  if (count % 64 != 0) set.back() = (uint64_t{1} << (count % 64)) - 1;
  return set;
}

bool IsEmpty(const GroupSet& set) {
  return std::all_of(set.begin(), set.end(), [](uint64_t word) { return word == 0; });
}

// The groups of a kind-0 list, each passed to `take`; false when the list
// is not one of ascending groups below `count`.
template <typename Take>
bool ReadGroupList(std::string_view bytes, uint64_t count, Take take) {
  Reader reader(bytes);
  uint64_t next = 0;  // the least the next group may be
  while (!reader.done()) {
    uint64_t step = reader.Varint();
    if (!reader.ok() || step >= count - next) return false;
    take(next + step);
    next += step + 1;
    if (next == count && !reader.done()) return false;
  }
  return true;
}

// A run of word bytes of the query, with what lies beside it in the query.
struct Run {
  std::string_view text;
  bool word_starts = false;  // a non-word byte of the query before it
  bool word_ends = false;    // and after it
};

std::vector<Run> QueryRuns(std::string_view query) {
  std::vector<Run> runs;
  for (size_t i = 0; i < query.size();) {
    if (!IsWordByte(query[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < query.size() && IsWordByte(query[end])) ++end;
    runs.push_back({query.substr(i, end - i), i > 0, end < query.size()});
    i = end;
  }
  if (runs.size() > kMaxNarrowingRuns) {
    std::stable_sort(runs.begin(), runs.end(),
                     [](const Run& a, const Run& b) { return a.text.size() > b.text.size(); });
    runs.resize(kMaxNarrowingRuns);
  }
  return runs;
}

}  // namespace

// ---------------------------------------------------------------------------
// SearchIndexBuilder

void SearchIndexBuilder::AddPage(std::string_view name, std::string_view content, std::string_view payload) {
  Page page;
  page.name = std::string(name);
  page.payload_length = payload.size();
  page.payload_crc = archive::Crc32(payload);
  page.text_length = content.size();
  const auto number = static_cast<uint32_t>(pages_.size());
  // The words of what a text search reads; a page whose text depends on the
  // reader's code page is read by every search instead.
  const std::optional<std::string> indexed = IndexedText(content, name);
  if (!indexed) {
    page.words_listed = false;
    pages_.push_back(std::move(page));
    return;
  }
  const std::string_view text = *indexed;

  // Words between non-word bytes, lowered and hashed (FNV-1a) in the same
  // pass; a page with a word too long to list is read by every search
  // instead.
  page_words_.clear();
  char word[kMaxWordLength];
  for (size_t i = 0; i < text.size();) {
    if (!kWordBytes[static_cast<unsigned char>(text[i])]) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint64_t hash = 0xCBF29CE484222325ull;
    for (; i < text.size() && kWordBytes[static_cast<unsigned char>(text[i])]; ++i, ++length) {
      if (length == kMaxWordLength) break;
      word[length] = text::AsciiLower(text[i]);
      hash = (hash ^ static_cast<unsigned char>(word[length])) * 0x100000001B3ull;
    }
    if (i < text.size() && kWordBytes[static_cast<unsigned char>(text[i])]) {
      page.words_listed = false;
      break;
    }
    uint32_t found = WordNumber(std::string_view(word, length), hash);
    if (last_page_[found] != number + 1) {
      last_page_[found] = number + 1;
      page_words_.push_back(found);
    }
  }
  if (page.words_listed)
    for (uint32_t found : page_words_) word_pages_[found].push_back(number);
  pages_.push_back(std::move(page));
}

std::string_view SearchIndexBuilder::Word(uint32_t number) const {
  size_t begin = number == 0 ? 0 : word_ends_[number - 1];
  return std::string_view(word_text_).substr(begin, word_ends_[number] - begin);
}

uint32_t SearchIndexBuilder::WordNumber(std::string_view word, uint64_t hash) {
  if ((word_hashes_.size() + 1) * 2 > slots_.size()) GrowTable();
  const size_t mask = slots_.size() - 1;
  for (size_t slot = (hash * 0x9E3779B97F4A7C15ull) >> slot_shift_;; slot = (slot + 1) & mask) {
    uint32_t held = slots_[slot];
    if (held == 0) {
      const auto number = static_cast<uint32_t>(word_hashes_.size());
      word_text_ += word;
      word_ends_.push_back(word_text_.size());
      word_hashes_.push_back(hash);
      last_page_.push_back(0);
      word_pages_.emplace_back();
      slots_[slot] = number + 1;
      return number;
    }
    if (word_hashes_[held - 1] == hash && Word(held - 1) == word) return held - 1;
  }
}

void SearchIndexBuilder::GrowTable() {
  const size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
  slot_shift_ = 64 - std::countr_zero(size);
  slots_.assign(size, 0);
  for (uint32_t number = 0; number < word_hashes_.size(); ++number) {
    size_t slot = (word_hashes_[number] * 0x9E3779B97F4A7C15ull) >> slot_shift_;
    while (slots_[slot] != 0) slot = (slot + 1) & (size - 1);
    slots_[slot] = number + 1;
  }
}

std::string SearchIndexBuilder::Encode(uint64_t group_size) const {
  group_size = std::max<uint64_t>(group_size, 1);
  const uint64_t group_count = (pages_.size() + group_size - 1) / group_size;
  std::vector<uint32_t> order(word_hashes_.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return Word(a) < Word(b); });

  std::string out(kMagic);
  PutVarint(out, group_size);
  PutVarint(out, pages_.size());
  PutVarint(out, order.size());
  for (const Page& page : pages_) {
    PutVarint(out, page.name.size());
    out += page.name;
    PutVarint(out, page.payload_length);
    PutFixed32(out, page.payload_crc);
    PutVarint(out, page.text_length);
    out += static_cast<char>(page.words_listed ? 0 : kWordsNotListed);
  }
  std::string dictionary(1, '\0');
  for (uint32_t word : order) {
    dictionary += Word(word);
    dictionary += '\0';
  }
  PutVarint(out, dictionary.size());
  out += dictionary;
  std::vector<uint64_t> groups;
  for (uint32_t word : order) {
    groups.clear();
    for (uint32_t page : word_pages_[word])
      if (groups.empty() || groups.back() != page / group_size) groups.push_back(page / group_size);
    auto [kind, list] = CodeGroups(groups, group_count);
    PutVarint(out, list.size() << 2 | kind);
    out += list;
  }
  PutFixed32(out, archive::Crc32(out));
  return out;
}

// ---------------------------------------------------------------------------
// SearchIndexWriter

void SearchIndexWriter::Stored(std::string_view name, std::string_view content, std::string_view payload) {
  if (IsSearchablePage(name)) builder_.AddPage(name, content, payload);
}

std::string SearchIndexWriter::ClosingName() const { return std::string(archive::kSearchIndexEntry); }

std::string SearchIndexWriter::ClosingPayload(uint64_t book_size) {
  group_size_ = 0;
  if (builder_.page_count() == 0) return {};
  const std::string name = ClosingName();
  const uint64_t framing = archive::EntryHead(name).size() + archive::EntryTail(name).size();
  const uint64_t budget = book_size / 10;
  // Finer groups narrow better; an index stored as it is loads at the speed
  // of a copy, where inflating one costs a search from a cold process more
  // than all else it does. So each group size is tried stored, then
  // compressed.
  for (uint64_t group_size = 1;; group_size *= 2) {
    std::string index = builder_.Encode(group_size);
    for (bool compress : {false, true}) {
      std::string payload = archive::StoredPayload(index, name, compress);
      if (payload.size() + framing <= budget) {
        group_size_ = group_size;
        return payload;
      }
    }
    if (group_size >= builder_.page_count()) return {};
  }
}

// ---------------------------------------------------------------------------
// SearchIndex

std::optional<SearchIndex> SearchIndex::Parse(std::string bytes, uint64_t max_pages) {
  if (bytes.size() < kMagic.size() + 4) return std::nullopt;
  std::string_view body = std::string_view(bytes).substr(0, bytes.size() - 4);
  if (archive::Crc32(body) != Fixed32At(std::string_view(bytes).substr(body.size()))) return std::nullopt;
  if (!body.starts_with(kMagic)) return std::nullopt;

  SearchIndex index;
  index.bytes_ = std::make_unique<const std::string>(std::move(bytes));
  Reader reader(std::string_view(*index.bytes_).substr(kMagic.size(), body.size() - kMagic.size()));
  index.group_size_ = reader.Varint();
  uint64_t page_count = reader.Varint();
  uint64_t word_count = reader.Varint();
  // Every count is held to what the bytes left could describe before
  // anything is set aside for it.
  if (!reader.ok() || index.group_size_ == 0 || page_count > max_pages ||
      page_count > reader.left() / kSmallestPageRecord || word_count > reader.left() / kSmallestWord)
    return std::nullopt;

  index.pages_.reserve(page_count);
  for (uint64_t i = 0; i < page_count && reader.ok(); ++i) {
    Page page;
    page.name = reader.Bytes(reader.Varint());
    page.payload_length = reader.Varint();
    page.payload_crc = reader.Fixed32();
    page.text_length = reader.Varint();
    std::string_view flags = reader.Bytes(1);
    page.words_listed = flags.empty() || (flags[0] & kWordsNotListed) == 0;
    index.pages_.push_back(page);
  }

  index.dictionary_ = reader.Bytes(reader.Varint());
  if (!reader.ok() || index.dictionary_.empty() || index.dictionary_.front() != '\0' ||
      index.dictionary_.back() != '\0')
    return std::nullopt;
  index.lists_ = reader.Bytes(reader.left());
  if (!index.ReadWords(word_count)) return std::nullopt;
  return index;
}

// Reads the dictionary and the lists side by side, keeping a mark every
// kWordsPerMark words; false unless there are exactly `word_count` words,
// none empty, in strictly ascending order, each with a sound list, and
// nothing after the last list.
bool SearchIndex::ReadWords(uint64_t word_count) {
  const uint64_t groups = group_count();
  marks_.reserve(word_count / kWordsPerMark + 1);
  Reader lists(lists_);
  std::string_view previous;
  size_t word_start = 1;
  for (uint64_t word = 0; word < word_count; ++word) {
    if (word_start >= dictionary_.size()) return false;
    const size_t end = dictionary_.find('\0', word_start);  // found: the dictionary ends with 0x00
    std::string_view text = dictionary_.substr(word_start, end - word_start);
    if (text.empty() || (word > 0 && !(previous < text))) return false;
    if (word % kWordsPerMark == 0) marks_.push_back({word_start, lists_.size() - lists.left()});
    const uint64_t head = lists.Varint();
    WordList list{static_cast<uint8_t>(head & 3), lists.Bytes(head >> 2)};
    if (!lists.ok()) return false;
    switch (list.kind) {
      case kGroupList:
      case kGroupsWithout:
        if (!ReadGroupList(list.bytes, groups, [](uint64_t) {})) return false;
        break;
      case kGroupBits:
        if (list.bytes.size() != (groups + 7) / 8) return false;
        break;
      default:
        return false;
    }
    previous = text;
    word_start = end + 1;
  }
  return word_start == dictionary_.size() && lists.done();
}

std::optional<SearchIndex> SearchIndex::Load(const archive::BookImage& book) {
  std::optional<SearchIndex> index;
  try {
    // The index is megabytes long: read ahead rather than mapped page by page.
    const archive::PayloadLocation location = book.LocateEntry(archive::kSearchIndexEntry);
    if (!location.found) return std::nullopt;
    archive::BookImage::Window window;
    std::string bytes = archive::InflateBuffer(book.ReadAhead(location.begin, location.end, window), book.inflate_limit());
    if (bytes.empty()) return std::nullopt;
    uint64_t pages = 0;
    book.ForEachEntryName([&](std::string_view name) { pages += IsSearchablePage(name) ? 1 : 0; });
    index = Parse(std::move(bytes), pages);
  } catch (const archive::EZDecompressionError&) {
    return std::nullopt;  // a damaged index is no index: the pages are read
  }
  if (index && !index->CheckAgainst(book)) return std::nullopt;
  return index;
}

// Finds the pages the book holds as the index describes them; false when
// the index cannot describe this book: it names one payload twice, or
// records more payload bytes than the book holds, so that checking it
// would cost more than reading the book.
bool SearchIndex::CheckAgainst(const archive::BookImage& book) {
  matching_pages_.clear();
  std::unordered_set<size_t> payloads;  // where each page's payload begins
  uint64_t payload_bytes = 0;
  archive::BookImage::Window window;  // the pages are read in archive order
  for (size_t number = 0; number < pages_.size(); ++number) {
    const Page& page = pages_[number];
    if (!page.words_listed || page.text_length > book.inflate_limit()) continue;
    archive::PayloadLocation location = book.LocateEntry(page.name);
    if (!location.found || location.end <= location.begin) continue;
    if (!payloads.insert(location.begin).second) return false;
    const size_t length = location.end - location.begin;
    if (length != page.payload_length) continue;
    payload_bytes += length;
    if (payload_bytes > book.bytes().size()) return false;
    if (archive::Crc32(book.ReadAhead(location.begin, location.end, window)) != page.payload_crc) continue;
    matching_pages_.try_emplace(page.name, number);
  }
  return true;
}

uint64_t SearchIndex::group_count() const {
  return pages_.size() / group_size_ + (pages_.size() % group_size_ != 0 ? 1 : 0);
}

// The list that begins at `list_start` in lists_ (a list ReadWords found
// sound), and in `next` where the next one begins.
SearchIndex::WordList SearchIndex::ListAt(size_t list_start, size_t* next) const {
  Reader reader(lists_.substr(list_start));
  const uint64_t head = reader.Varint();
  WordList list{static_cast<uint8_t>(head & 3), reader.Bytes(head >> 2)};
  *next = lists_.size() - reader.left();
  return list;
}

// Walks the words forward, from the mark before a position of the
// dictionary or from where it stands, to the word that holds the position:
// one search passes over each word and list once.
class SearchIndex::WordWalk {
 public:
  explicit WordWalk(const SearchIndex& index) : index_(index) {}

  // To the word holding `at`, a word byte of the dictionary.
  void To(size_t at) {
    const auto& marks = index_.marks_;
    auto after = std::upper_bound(marks.begin(), marks.end(), at,
                                  [](size_t position, const WordAt& mark) { return position < mark.word_start; });
    if (after == marks.begin()) return;  // no word there: cannot be, the dictionary begins with 0x00
    const WordAt& mark = *(after - 1);
    if (!started_ || mark.word_start > word_.word_start) {
      word_ = mark;
      end_ = index_.dictionary_.find('\0', word_.word_start);
      started_ = true;
    }
    while (end_ < at) {
      size_t next_list = 0;
      index_.ListAt(word_.list_start, &next_list);
      word_ = {end_ + 1, next_list};
      end_ = index_.dictionary_.find('\0', word_.word_start);
    }
  }
  // Where the 0x00 ending the word lies, and the word's list.
  size_t end() const { return end_; }
  WordList list() const {
    size_t next_list = 0;
    return index_.ListAt(word_.list_start, &next_list);
  }

 private:
  const SearchIndex& index_;
  bool started_ = false;
  WordAt word_{};
  size_t end_ = 0;
};

// The groups that hold at least one of the words met, list by list. The
// groups of the first two kinds of list are set one by one; the groups that
// a word of the third kind lacks are kept as a list, cut down to those every
// such word lacks: each list costs its own length, never the number of
// groups.
class SearchIndex::RunGroups {
 public:
  explicit RunGroups(uint64_t count) : count_(count), held_(NoGroups(count)) {}

  void Add(const WordList& list) {
    switch (list.kind) {
      case kGroupList:
        ReadGroupList(list.bytes, count_, [&](uint64_t group) { Hold(group / 64, uint64_t{1} << (group % 64)); });
        break;
      case kGroupBits:
        for (size_t i = 0; i < list.bytes.size(); ++i) {
          uint64_t bits = static_cast<unsigned char>(list.bytes[i]);
          if (count_ - 8 * i < 8) bits &= (uint64_t{1} << (count_ - 8 * i)) - 1;  // past the last group
          Hold(i / 8, bits << (8 * (i % 8)));
        }
        break;
      default: {
        std::vector<uint64_t> lacking;
        ReadGroupList(list.bytes, count_, [&](uint64_t group) { lacking.push_back(group); });
        if (lacking_) {
          std::vector<uint64_t> both;
          std::set_intersection(lacking_->begin(), lacking_->end(), lacking.begin(), lacking.end(),
                                std::back_inserter(both));
          lacking.swap(both);
        }
        lacking_ = std::move(lacking);
      }
    }
  }

  // Whether no word can add a group any more.
  bool all() const { return held_count_ == count_ || (lacking_ && lacking_->empty()); }

  GroupSet Groups() const {
    if (!lacking_) return held_;
    GroupSet groups = AllGroups(count_);
    for (uint64_t group : *lacking_)
      if ((held_[group / 64] >> (group % 64) & 1) == 0) groups[group / 64] &= ~(uint64_t{1} << (group % 64));
    return groups;
  }

 private:
  void Hold(size_t word, uint64_t bits) {
    held_count_ += static_cast<uint64_t>(std::popcount(bits & ~held_[word]));
    held_[word] |= bits;
  }

  uint64_t count_;
  GroupSet held_;
  uint64_t held_count_ = 0;
  std::optional<std::vector<uint64_t>> lacking_;  // ascending; nothing before a list of the third kind
};

// The groups that hold a word in which `pattern` occurs; the pattern is the
// run, with 0x00 before it when the word must begin with it and after it
// when the word must end with it. `run_offset` is where the run begins in
// the pattern.
std::vector<uint64_t> SearchIndex::GroupsWithWord(std::string_view pattern, size_t run_offset) const {
  RunGroups groups(group_count());
  if (marks_.empty()) return groups.Groups();  // no words
  WordWalk walk(*this);
  size_t at = 0;
  while (!groups.all()) {
    const void* hit = memmem(dictionary_.data() + at, dictionary_.size() - at, pattern.data(), pattern.size());
    if (hit == nullptr) break;
    walk.To(static_cast<size_t>(static_cast<const char*>(hit) - dictionary_.data()) + run_offset);
    groups.Add(walk.list());
    at = walk.end();  // the 0x00 ending this word: the next word's search starts there
  }
  return groups.Groups();
}

std::optional<std::vector<bool>> SearchIndex::PagesThatMayHold(std::string_view query) const {
  std::vector<Run> runs = QueryRuns(query);
  if (runs.empty()) return std::nullopt;
  GroupSet candidates = AllGroups(group_count());
  std::string pattern;
  for (const Run& run : runs) {
    pattern.clear();
    if (run.word_starts) pattern += '\0';
    pattern += run.text;
    if (run.word_ends) pattern += '\0';
    GroupSet holding = GroupsWithWord(pattern, run.word_starts ? 1 : 0);
    for (size_t i = 0; i < candidates.size(); ++i) candidates[i] &= holding[i];
    if (IsEmpty(candidates)) break;
  }
  std::vector<bool> pages(pages_.size());
  for (size_t number = 0; number < pages_.size(); ++number) {
    uint64_t group = number / group_size_;
    pages[number] = !pages_[number].words_listed || (candidates[group / 64] >> (group % 64) & 1) != 0;
  }
  return pages;
}

PageFilter SearchIndex::Filter(std::string_view query) const {
  PageFilter filter;
  std::optional<std::vector<bool>> pages = PagesThatMayHold(query);
  if (!pages) return filter;
  filter.index_ = this;
  filter.pages_ = std::move(*pages);
  return filter;
}

bool PageFilter::MayHold(std::string_view name) const {
  if (index_ == nullptr) return true;
  auto known = index_->matching_pages_.find(name);
  return known == index_->matching_pages_.end() || pages_[known->second];
}

}  // namespace onebook::search
