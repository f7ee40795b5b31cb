/*
 * Builds a complete book image in memory from a plan: viewer bytes first, then the archive entries
 * sorted by name. GenerateBook fixes the names, sizes, title styles and planted words on one
 * thread, then ParallelFor makes and deflates the pages, and after them the pictures, whose sizes
 * depend on how large the deflated pages came out. Random numbers come from generators keyed by
 * seed and entry name, and the text is drawn from one shared Vocabulary that is read-only once
 * built. Payloads are checked for marker bytes before they are accepted, and the entries are
 * joined only when all of them exist.
 */
#include "tests/support/book_generator.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "archive/entry_format.h"
#include "archive/zlib_codec.h"

namespace onebook::testing {
namespace {

// splitmix64: tiny, fast, and good enough to make text and noise.
class Random {
 public:
  // Any seed will do, zero included, because Next adds an odd constant to the state before mixing
  // it.
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The bound must not be zero, since the remainder would divide by it. Callers test for empty
  // lists first or pass a bound that is at least 1.
  size_t Below(size_t bound) { return static_cast<size_t>(Next() % bound); }
  bool OneIn(size_t chance) { return Below(chance) == 0; }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t state_;
};

// 64-bit FNV-1a, written out because std::hash may give other values with another standard
// library. The cast to unsigned char keeps bytes above 0x7F from being sign-extended where char is
// signed.
uint64_t HashName(std::string_view name) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return hash;
}

// Each entry draws from its own generator, so that content does not depend
// on which thread made it or in which order.
Random EntryRandom(uint64_t seed, std::string_view name) {
  // The first draw of one generator seeds the second, so seeds that differ in a few bits still
  // lead to widely separated streams.
  Random mix(seed ^ HashName(name));
  return Random(mix.Next());
}

// ---------------------------------------------------------------------------
// Words

// The words of the generated text: a few hundred common English words first,
// then made-up words from syllables, drawn with Zipf-like frequencies so the
// text compresses about as well as real prose. No syllable holds "q", "x" or
// "z", so no generated word can be one of the planted words.
class Vocabulary {
 public:
  // The workers of ParallelFor may arrive here together. A local static is built once while the
  // others wait, and afterwards it is only read, so Pick needs no lock.
  static const Vocabulary& Get() {
    static const Vocabulary vocabulary;
    return vocabulary;
  }
  std::string_view Pick(Random& random) const {
    // The mask stands in for a remainder and is right only while kSlots is a power of two.
    return words_[ranks_[random.Next() & (kSlots - 1)]];
  }

 private:
  // Ranks are stored in 16 bits, so this must stay at or below 65,536.
  static constexpr size_t kWordCount = 6000;
  static constexpr size_t kSlots = size_t{1} << 18;

  Vocabulary() {
    static constexpr const char* kCommon[] = {
        "the",   "of",    "and",   "to",    "in",    "a",      "is",    "that",  "for",   "it",
        "as",    "was",   "with",  "be",    "by",    "on",     "not",   "he",    "this",  "are",
        "or",    "his",   "from",  "at",    "which", "but",    "have",  "an",    "had",   "they",
        "you",   "were",  "their", "one",   "all",   "we",     "can",   "her",   "has",   "there",
        "been",  "if",    "more",  "when",  "will",  "would",  "who",   "so",    "no",    "other",
        "time",  "only",  "some",  "these", "two",   "may",    "first", "then",  "do",    "any",
        "like",  "my",    "now",   "over",  "such",  "our",    "man",   "me",    "even",  "most",
        "made",  "after", "also",  "did",   "many",  "before", "must",  "through", "back", "years",
        "where", "much",  "your",  "way",   "well",  "down",   "should", "because", "each", "just",
        "those", "people", "how",  "too",   "little", "state", "good",  "very",  "make",  "world",
        "still", "own",   "see",   "men",   "work",  "long",   "get",   "here",  "between", "both",
        "life",  "being", "under", "never", "day",   "same",   "another", "know", "while", "last",
        "might", "us",    "great", "old",   "year",  "off",    "come",  "since", "against", "go",
        "came",  "right", "used",  "take",  "three", "house",  "light", "water", "river", "letter"};
    // Holds the words taken so far. A repeated word would otherwise hold two ranks and be drawn
    // more often than its place allows.
    std::unordered_set<std::string> seen;
    for (const char* word : kCommon)
      if (seen.insert(word).second) words_.emplace_back(word);

    static constexpr const char* kOnsets[] = {"b",  "c",  "d",  "f",  "g",  "h",  "j",  "k",
                                              "l",  "m",  "n",  "p",  "r",  "s",  "t",  "v",
                                              "w",  "br", "ch", "cl", "cr", "dr", "fl", "gr",
                                              "pl", "pr", "sh", "st", "th", "tr", "wh", ""};
    static constexpr const char* kNuclei[] = {"a", "e", "i", "o", "u", "ai", "ea", "ee", "ie", "ou"};
    // The empty coda is listed three times, so 3 of 12 syllables on average end in their vowel.
    static constexpr const char* kCodas[] = {"", "", "", "n", "r", "s", "t", "l", "m", "nd", "st", "ng"};
    // A fixed seed, independent of the plan: all books share one word list and differ only in what
    // they draw from it.
    Random random(0x5EED0F0B00Cull);
    while (words_.size() < kWordCount) {
      std::string word;
      size_t syllables = 1 + random.Below(3) + (random.OneIn(4) ? 1 : 0);
      for (size_t i = 0; i < syllables; ++i) {
        word += kOnsets[random.Below(std::size(kOnsets))];
        word += kNuclei[random.Below(std::size(kNuclei))];
        word += kCodas[random.Below(std::size(kCodas))];
      }
      // One-letter results are dropped, and a word already seen is simply drawn again, so the loop
      // runs until exactly kWordCount distinct words exist.
      if (word.size() >= 2 && seen.insert(word).second) words_.push_back(std::move(word));
    }

    // Word r (from 0) is drawn with weight 1 / (r + 1): a table of slots,
    // each slot holding the rank whose share of the cumulative weight it
    // falls in, turns a random number into a word in one step.
    std::vector<double> cumulative(words_.size());
    // With 6,000 words the total is about 9.28, so the first word gets about 10.8% of the slots,
    // some 28,000 of 262,144, and the last still gets four or five.
    double total = 0;
    for (size_t rank = 0; rank < words_.size(); ++rank) {
      total += 1.0 / static_cast<double>(rank + 1);
      cumulative[rank] = total;
    }
    ranks_.resize(kSlots);
    size_t rank = 0;
    for (size_t slot = 0; slot < kSlots; ++slot) {
      // The middle of the slot is used, so the point stays below the total and the search for its
      // rank stops before the end of the table. Points only grow, so rank never has to move back.
      double point = (static_cast<double>(slot) + 0.5) / static_cast<double>(kSlots) * total;
      while (cumulative[rank] < point) ++rank;
      ranks_[slot] = static_cast<uint16_t>(rank);
    }
  }

  std::vector<std::string> words_;
  std::vector<uint16_t> ranks_;
};

// Needs a word that is not empty and starts with a lower-case ASCII letter, which holds for all
// vocabulary words.
void AppendCapitalized(std::string& out, std::string_view word) {
  out += static_cast<char>(word[0] - 'a' + 'A');
  out.append(word.substr(1));
}

void AppendWords(std::string& out, Random& random, size_t count) {
  const Vocabulary& words = Vocabulary::Get();
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    out.append(words.Pick(random));
  }
}

void AppendTitleWords(std::string& out, Random& random, size_t count) {
  const Vocabulary& words = Vocabulary::Get();
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    AppendCapitalized(out, words.Pick(random));
  }
}

// ---------------------------------------------------------------------------
// Pages

// The words planted on known pages. Each holds "q", "x" or "z", which the
// vocabulary never forms, and none occurs in the markup.
constexpr std::string_view kFirstAndMiddleWord = "xylograph";  // first and middle page
constexpr std::string_view kLastPageWord = "zymurgy";          // last page only
constexpr std::string_view kScatteredWord = "quixotry";        // every 997th page
// Counted on the page's index from 0: pages 3, 1000, 1997 and so on hold the word. A book of fewer
// than four pages has none, and its planted word then lists no pages.
constexpr size_t kScatterPeriod = 997;
constexpr size_t kScatterPhase = 3;

// How a page gives its title: in a lower-case tag, in an upper-case tag with white space around
// the text, or without a title element.
enum class TitleStyle { kLowerTag, kUpperTag, kNone };

// What one worker needs to make one page. The name is a view into the book's page list, so that
// list must not change while jobs are in use.
struct PageJob {
  std::string_view name;
  size_t index = 0;  // among the pages, archive order
  size_t target_size = 0;
  TitleStyle title = TitleStyle::kLowerTag;
  std::vector<std::string> planted;  // spelled as they appear on the page
};

// Borrowed lists that sentences and figures pick link targets from. The page list must not be
// empty, as a link target is drawn without a check; the picture list may be.
struct BookLayout {
  const std::vector<std::string>* pages = nullptr;
  const std::vector<std::string>* pictures = nullptr;
};

bool IsTextPage(std::string_view name) { return archive::EntryExtension(name) == ".TXT"; }

// Links are relative to the page's own folder; pages live one folder deep
// except those at the root.
std::string LinkTo(std::string_view from, std::string_view to) {
  // From "CHAPTER001/PAGE0001.HTM" the style sheet is "../STYLE.CSS"; from "INDEX.HTM" it is
  // "STYLE.CSS".
  std::string link = from.find('/') == std::string_view::npos ? "" : "../";
  link.append(to);
  return link;
}

// One sentence of 8 to 24 words; HTML sentences now and then carry a link
// or an emphasised word.
void AppendSentence(std::string& out, Random& random, const PageJob& job, const BookLayout& book,
                    bool markup) {
  const Vocabulary& words = Vocabulary::Get();
  size_t count = 8 + random.Below(17);
  // A link falls between the second word and the last but one. The value count means no link,
  // since the loop index never reaches it. Without markup the test stops early and draws no random
  // number.
  size_t link_at = markup && random.OneIn(6) ? 1 + random.Below(count - 2) : count;
  size_t bold_at = markup && random.OneIn(12) ? random.Below(count) : count;
  for (size_t i = 0; i < count; ++i) {
    std::string_view word = words.Pick(random);
    // A comma never comes before the last word.
    if (i > 0) out += (random.OneIn(14) && i + 1 < count) ? ", " : " ";
    // The link is tested first, so it wins when both positions are the same. It also adds one word
    // to the sentence's count.
    if (i == link_at) {
      out += "<a href=\"";
      out += LinkTo(job.name, (*book.pages)[random.Below(book.pages->size())]);
      out += "\">";
      out.append(word);
      out += ' ';
      out.append(words.Pick(random));
      out += "</a>";
    } else if (i == bold_at) {
      // Emphasis on the first word takes this branch instead of the capitalising one, so such a
      // sentence starts in lower case.
      bool bold = random.OneIn(2);
      out += bold ? "<b>" : "<i>";
      out.append(word);
      out += bold ? "</b>" : "</i>";
    } else if (i == 0) {
      AppendCapitalized(out, word);
    } else {
      out.append(word);
    }
  }
  out += '.';
}

// Ordinary words surround the planted ones, so a planted word stands between spaces and never
// touches the full stop or another planted word.
void AppendPlantedSentence(std::string& out, Random& random, const PageJob& job) {
  AppendCapitalized(out, Vocabulary::Get().Pick(random));
  out += ' ';
  AppendWords(out, random, 4);
  for (const std::string& word : job.planted) {
    out += ' ';
    out += word;
    out += ' ';
    AppendWords(out, random, 3);
  }
  out += '.';
}

std::string MakeHtmlPage(const PageJob& job, const BookLayout& book, Random& random) {
  std::string page;
  page.reserve(job.target_size + 4096);
  std::string title = "Chapter ";
  // Uses the same hundreds as PageNames. The page at index 250 is PAGE0251 in CHAPTER003, and its
  // title starts with "Chapter 3".
  title += std::to_string(job.index / 100 + 1);
  title += " - ";
  AppendTitleWords(title, random, 2 + random.Below(5));

  page += "<html>\r\n<head>\r\n";
  page += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\r\n";
  // With kNone neither line adds a title element, but the h2 heading below still shows the title
  // text.
  if (job.title == TitleStyle::kLowerTag) page += "<title>" + title + "</title>\r\n";
  if (job.title == TitleStyle::kUpperTag) page += "<TITLE>  " + title + "\r\n</TITLE>\r\n";
  page += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + LinkTo(job.name, "STYLE.CSS") +
          "\">\r\n</head>\r\n<body>\r\n<h2>" + title + "</h2>\r\n";

  // Made before the paragraphs so that its length counts towards the target size. At either end of
  // the book the link is clamped: the first page's "Previous" and the last page's "Next" lead to
  // the page itself.
  const std::string footer_links =
      "<p class=\"nav\"><a href=\"" + LinkTo(job.name, (*book.pages)[job.index ? job.index - 1 : 0]) +
      "\">Previous</a> | <a href=\"" + LinkTo(job.name, "INDEX.HTM") + "\">Contents</a> | <a href=\"" +
      LinkTo(job.name, (*book.pages)[std::min(job.index + 1, book.pages->size() - 1)]) +
      "\">Next</a></p>\r\n</body>\r\n</html>\r\n";

  // Whole paragraphs are added until the target is reached, so a page can end up somewhat larger
  // than asked. Even a tiny target gives two paragraphs.
  for (size_t paragraph = 0; page.size() + footer_links.size() < job.target_size || paragraph < 2;
       ++paragraph) {
    // Subheadings come before paragraphs 6, 13, 20 and so on, counted from 0; figures before 5,
    // 16, 27 and so on, if the book has pictures.
    if (paragraph % 7 == 6) {
      page += "<h3>";
      AppendTitleWords(page, random, 2 + random.Below(3));
      page += "</h3>\r\n";
    }
    if (paragraph % 11 == 5 && !book.pictures->empty()) {
      page += "<p class=\"figure\"><img src=\"";
      page += LinkTo(job.name, (*book.pictures)[random.Below(book.pictures->size())]);
      page += "\" alt=\"";
      AppendTitleWords(page, random, 2);
      page += "\"></p>\r\n";
    }
    page += "<p>";
    size_t sentences = 3 + random.Below(5);
    for (size_t i = 0; i < sentences; ++i) {
      if (i > 0) page += ' ';
      AppendSentence(page, random, job, book, true);
    }
    // The planted sentence goes into the first paragraph, which a page has whatever its size, so
    // no target is too small to hold it.
    if (paragraph == 0 && !job.planted.empty()) {
      page += ' ';
      AppendPlantedSentence(page, random, job);
    }
    page += "</p>\r\n";
  }
  page += footer_links;
  return page;
}

// Follows the same plan as the HTML page but without markup, so the book's lists go unused by the
// sentences and the target covers the plain text alone.
std::string MakeTextPage(const PageJob& job, const BookLayout& book, Random& random) {
  std::string page;
  page.reserve(job.target_size + 4096);
  AppendTitleWords(page, random, 3 + random.Below(4));
  page += "\r\n\r\n";
  for (size_t paragraph = 0; page.size() < job.target_size || paragraph < 2; ++paragraph) {
    size_t sentences = 3 + random.Below(5);
    for (size_t i = 0; i < sentences; ++i) {
      if (i > 0) page += ' ';
      AppendSentence(page, random, job, book, false);
    }
    if (paragraph == 0 && !job.planted.empty()) {
      page += ' ';
      AppendPlantedSentence(page, random, job);
    }
    page += "\r\n\r\n";
  }
  return page;
}

// ---------------------------------------------------------------------------
// Payloads

// Nothing inside a payload may look like a marker: readers find entries by
// searching for them.
bool HoldsMarker(std::string_view payload) {
  auto holds = [&](std::string_view marker) {
    return memmem(payload.data(), payload.size(), marker.data(), marker.size()) != nullptr;
  };
  return holds(archive::StartMarker()) || holds(archive::EndMarker());
}

// Compressed text is noise too, and can form a marker by chance (about once
// in 4 GB). A line break more at the end changes the whole stream.
std::string CompressText(std::string& text, int level) {
  // The text is changed in place on a retry, so a caller that needs its length must take it after
  // this call.
  for (;;) {
    std::string payload = archive::DeflateBuffer(text, level, Z_DEFAULT_STRATEGY);
    if (!HoldsMarker(payload)) return payload;
    text += "\r\n";
  }
}

// Random bytes under a picture header. No byte is '#', which every marker
// holds; the stored stream's framing is checked like any payload.
std::string MakePicturePayload(Random& random, size_t size, bool png) {
  // The lengths are given because the headers contain zero bytes, at which a plain C string would
  // end.
  static constexpr std::string_view kJpegHeader("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x48\x00\x48\x00\x00", 20);
  static constexpr std::string_view kPngHeader("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);
  for (;;) {
    std::string bytes(png ? kPngHeader : kJpegHeader);
    size_t header = bytes.size();
    // At least 8 bytes of noise follow the header, even for a size of zero. A retry then has
    // something that can change.
    bytes.resize(std::max(size, header + 8));
    size_t at = header;
    for (; at + 8 <= bytes.size(); at += 8) {
      uint64_t noise = random.Next();
      std::memcpy(bytes.data() + at, &noise, 8);
    }
    for (; at < bytes.size(); ++at) bytes[at] = static_cast<char>(random.Next());
    // Starts behind the header, so the signature bytes stay as they are.
    std::replace(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end(), '#', '$');
    // Stored, not squeezed: the noise would not shrink. If the check fails, the generator carries
    // on from where it stands, so the next round has different bytes.
    std::string payload = archive::DeflateBuffer(bytes, Z_NO_COMPRESSION, Z_DEFAULT_STRATEGY);
    if (!HoldsMarker(payload)) return payload;
  }
}

// Stands in for the viewer's executable: noise without '#', holding the start
// marker once, followed by a zero byte, as the real viewer's constant is.
std::string MakeViewer(size_t size, uint64_t seed) {
  Random random(seed ^ 0x7669657765720000ull);
  // The literal is split after \x7F because "E" is a hexadecimal digit and would be read as part
  // of the escape.
  std::string viewer("\x7F" "ELF\x02\x01\x01\x00", 8);
  // With fewer than 64 bytes asked for, 64 is used. The marker starts about three fifths in: for
  // 524,288 bytes at 314,571, and for 64 at 36.
  size = std::max<size_t>(size, 64);
  size_t marker_at = size / 5 * 3;
  while (viewer.size() < marker_at) {
    char c = static_cast<char>(random.Next() >> 56);
    viewer += c == '#' ? '$' : c;
  }
  viewer.append(archive::StartMarker());
  viewer += '\0';
  while (viewer.size() < size) {
    char c = static_cast<char>(random.Next() >> 56);
    viewer += c == '#' ? '$' : c;
  }
  return viewer;
}

// The seed goes into the title and the number, so books from different seeds can be told apart by
// their settings.
std::string SettingsText(const BookPlan& plan) {
  std::string seed = std::to_string(plan.seed);
  return "[cSettings]\r\nDATA=1111111111000000000000000000000001\r\nhome=INDEX.HTM\r\n"
         "[cEve]\r\nwidth=800\r\nheight=600\r\nbookmark=1\r\n"
         "[cInfo]\r\ntitle=Generated Book " + seed + "\r\nenumber=GEN-" + seed +
         "\r\nauthor=Book Generator\r\n"
         "[cTool]\r\nBL1=Back\r\nBL2=Next\r\nBL6=Search\r\nBL10=Content\r\n"
         "[search]\r\n3=Search all pages for:\r\n";
}

constexpr std::string_view kStyleSheet =
    "body { font-family: Georgia, serif; margin: 2em; background: #fffff8; }\r\n"
    "h2 { font-size: 1.4em; } h3 { font-size: 1.1em; }\r\n"
    "p.nav { text-align: center; } p.figure { text-align: center; }\r\n";

// ---------------------------------------------------------------------------
// Names

std::string Numbered(std::string_view prefix, size_t number, int width, std::string_view suffix) {
  // The zeros in front make byte order agree with number order: 7 at width 4 gives "0007", which
  // sorts before "0012". Without them "12" would sort before "7".
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*zu", width, number);
  std::string name(prefix);
  name += digits;
  name.append(suffix);
  return name;
}

int Digits(size_t value) {
  // Starts at 1 so that zero counts as one digit; 9 gives 1, 10 gives 2 and 8,498 gives 4.
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// Page n (from 1) lives in chapter (n - 1) / 100 + 1; most are ".HTM", a few
// ".HTML" and plain ".TXT". Each number has one extension only, so no name
// is a leading part of another.
std::vector<std::string> PageNames(size_t count) {
  // The index page is one of the count, so numbered pages run from 1 to count - 1. A count of 1
  // gives the index alone.
  std::vector<std::string> names{"INDEX.HTM"};
  int width = std::max(4, Digits(count));
  int chapter_width = std::max(3, Digits(count / 100 + 1));
  for (size_t n = 1; n < count; ++n) {
    // 53 is tested first, so page 1,961, a multiple of both 53 and 37, is a text page.
    std::string_view extension = n % 53 == 0 ? ".TXT" : n % 37 == 0 ? ".HTML" : ".HTM";
    names.push_back(Numbered("CHAPTER", (n - 1) / 100 + 1, chapter_width, "/") +
                    Numbered("PAGE", n, width, extension));
  }
  // "CHAPTER" sorts before "INDEX", so the index page ends up last and page n sits at index n - 1.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> PictureNames(size_t count) {
  std::vector<std::string> names;
  int width = std::max(4, Digits(count));
  for (size_t n = 1; n <= count; ++n)
    names.push_back(Numbered("IMAGES/PIC", n, width, n % 4 == 0 ? ".PNG" : ".JPG"));
  std::sort(names.begin(), names.end());
  return names;
}

// Sizes around `mean`, each between half and one and a half times it,
// scaled so that they add up to `total`.
std::vector<size_t> SpreadSizes(const std::vector<std::string>& names, uint64_t seed,
                                uint64_t total) {
  std::vector<double> factors;
  double sum = 0;
  for (const std::string& name : names) {
    // A factor depends on seed and name alone, from 0.5 up to but not including 1.5. Factors 0.5
    // and 1.5 over a total of 800 would give sizes 200 and 600.
    factors.push_back(0.5 + EntryRandom(seed ^ 0x512Eull, name).Unit());
    sum += factors.back();
  }
  std::vector<size_t> sizes;
  // Rounding is done per entry, so the sizes can miss the total by a few bytes. With no names the
  // loop is skipped and nothing is divided by the zero sum.
  for (double factor : factors)
    sizes.push_back(static_cast<size_t>(std::llround(factor / sum * static_cast<double>(total))));
  return sizes;
}

// Runs work(i) for every i below count on `threads` threads; the first
// exception stops the rest and is raised again here.
template <typename Work>
void ParallelFor(size_t count, unsigned threads, Work work) {
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto worker = [&] {
    // Handing out indices one by one keeps threads busy when some items take longer than others.
    for (size_t i; (i = next.fetch_add(1)) < count;) {
      try {
        work(i);
      } catch (...) {
        // Caught here because an exception leaving a std::thread would end the program. Only the
        // first is kept. Moving next to count stops new items, while those already running finish.
        std::lock_guard lock(failure_lock);
        if (!failure) failure = std::current_exception();
        next = count;
      }
    }
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too; with one thread no other is started.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
  // Read without the lock, which is fine only after all threads have been joined.
  if (failure) std::rethrow_exception(failure);
}

void AppendEntry(std::string& image, std::string_view name, std::string_view payload) {
  image += archive::EntryHead(name);
  image.append(payload);
  image += archive::EntryTail(name);
}

// What an entry adds to its payload: marker and name twice, and one byte more. The picture budget
// and the reserved image size both rely on it matching what AppendEntry writes.
constexpr size_t EntryOverhead(size_t name_length) { return 2 * archive::kMarkerLength + 2 * name_length + 1; }

}  // namespace

// Compares the recorded lower-case word exactly, so "Zymurgy" is not found although the page
// spells it that way. The reference is into this book and lasts no longer than its list.
const PlantedWord& GeneratedBook::Planted(std::string_view word) const {
  for (const PlantedWord& planted_word : planted)
    if (planted_word.word == word) return planted_word;
  throw std::out_of_range("no planted word " + std::string(word));
}

GeneratedBook GenerateBook(const BookPlan& plan) {
  if (plan.page_count == 0) throw std::invalid_argument("a generated book needs at least one page");
  unsigned threads = plan.threads ? plan.threads : std::max(1u, std::thread::hardware_concurrency());

  GeneratedBook book;
  book.pages = PageNames(plan.page_count);
  book.pictures = PictureNames(plan.picture_count);
  BookLayout layout{&book.pages, &book.pictures};

  // Pages: which are planted, which have no title, how large.
  std::vector<size_t> page_sizes = SpreadSizes(book.pages, plan.seed, plan.page_text_bytes);
  std::vector<PageJob> jobs(book.pages.size());
  // The order matters: plant addresses these by position, 0, 1 and 2.
  book.planted = {{std::string(kFirstAndMiddleWord), {}},
                  {std::string(kLastPageWord), {}},
                  {std::string(kScatteredWord), {}}};
  const size_t page_total = book.pages.size();
  for (size_t i = 0; i < page_total; ++i) {
    PageJob& job = jobs[i];
    job.name = book.pages[i];
    job.index = i;
    job.target_size = page_sizes[i];
    Random random = EntryRandom(plan.seed ^ 0x717CEull, job.name);
    // Of 20 equally likely values, 0 and 1 give no title element (10%), 2 gives the upper-case tag
    // (5%) and the rest the lower-case one. Text pages have none whatever is drawn.
    size_t draw = random.Below(20);
    job.title = IsTextPage(job.name) ? TitleStyle::kNone
                : draw < 2           ? TitleStyle::kNone
                : draw == 2          ? TitleStyle::kUpperTag
                                     : TitleStyle::kLowerTag;
    if (job.title == TitleStyle::kNone) book.untitled_pages.push_back(book.pages[i]);
    auto plant = [&](size_t word, std::string spelled) {
      job.planted.push_back(std::move(spelled));
      if (book.planted[word].pages.empty() || book.planted[word].pages.back() != book.pages[i])
        book.planted[word].pages.push_back(book.pages[i]);
    };
    // In a book of 100 pages these are indices 0 and 50. With a single page both are index 0, and
    // the word is planted once.
    if (i == 0 || i == page_total / 2) plant(0, std::string(kFirstAndMiddleWord));
    // Spelled with a capital on the page but recorded in lower case, so a search finds it only if
    // it ignores case. The scattered word likewise alternates: lower case on page 3, upper on page
    // 1000.
    if (i + 1 == page_total) plant(1, "Zymurgy");
    if (i % kScatterPeriod == kScatterPhase) plant(2, (i / kScatterPeriod) % 2 ? "QUIXOTRY" : "quixotry");
  }

  // Sized in advance so that each worker writes only its own element, without a lock and without
  // the vector moving.
  std::vector<std::string> page_payloads(page_total);
  std::vector<uint64_t> page_lengths(page_total);
  ParallelFor(page_total, threads, [&](size_t i) {
    Random random = EntryRandom(plan.seed, jobs[i].name);
    std::string text = IsTextPage(jobs[i].name) ? MakeTextPage(jobs[i], layout, random)
                                                : MakeHtmlPage(jobs[i], layout, random);
    page_payloads[i] = CompressText(text, plan.page_level);
    // Taken after CompressText, which may have lengthened the text.
    page_lengths[i] = text.size();
  });
  for (uint64_t length : page_lengths) book.page_text_bytes += length;

  std::string settings_text = SettingsText(plan);
  std::string settings = CompressText(settings_text, Z_DEFAULT_COMPRESSION);
  std::string style_text(kStyleSheet);
  std::string style = CompressText(style_text, Z_DEFAULT_COMPRESSION);
  std::string viewer = MakeViewer(plan.viewer_size, plan.seed);

  // Pictures take what is left of the wanted image size.
  uint64_t used = viewer.size() + settings.size() + style.size() +
                  EntryOverhead(archive::kSettingsEntry.size()) + EntryOverhead(std::string_view("STYLE.CSS").size());
  for (size_t i = 0; i < page_total; ++i) used += page_payloads[i].size() + EntryOverhead(book.pages[i].size());
  // A zlib stream with a single stored block is 11 bytes longer than its data: 2 of header, 5 for
  // the block and 4 of checksum.
  for (const std::string& name : book.pictures) used += EntryOverhead(name.size()) + 11;
  // The fallback of 16 KiB a picture. The remaining space is used instead only if it gives at
  // least 1,024 bytes a picture, 10,240 for ten. Testing image_size > used first keeps the
  // unsigned subtraction from wrapping.
  uint64_t picture_total = book.pictures.size() * uint64_t{kDefaultPictureSize};
  if (plan.image_size > used && plan.image_size - used >= book.pictures.size() * uint64_t{1024})
    picture_total = plan.image_size - used;
  // A stored stream spends 5 bytes on each block of up to 65,535 bytes.
  picture_total -= picture_total / 65535 * 5;
  std::vector<size_t> picture_sizes = SpreadSizes(book.pictures, plan.seed ^ 1, picture_total);
  std::vector<std::string> picture_payloads(book.pictures.size());
  ParallelFor(book.pictures.size(), threads, [&](size_t i) {
    Random random = EntryRandom(plan.seed, book.pictures[i]);
    picture_payloads[i] =
        MakePicturePayload(random, picture_sizes[i], archive::EntryExtension(book.pictures[i]) == ".PNG");
  });

  // Everything in ascending byte order of the names.
  struct Stored {
    std::string_view name;
    const std::string* payload;
  };
  // These hold views and pointers into the names and payloads above, so sorting moves no content,
  // and those vectors must stay unchanged until the image is joined.
  std::vector<Stored> entries;
  for (size_t i = 0; i < page_total; ++i) entries.push_back({book.pages[i], &page_payloads[i]});
  for (size_t i = 0; i < book.pictures.size(); ++i) entries.push_back({book.pictures[i], &picture_payloads[i]});
  entries.push_back({archive::kSettingsEntry, &settings});
  entries.push_back({"STYLE.CSS", &style});
  std::sort(entries.begin(), entries.end(), [](const Stored& a, const Stored& b) { return a.name < b.name; });

  // Added up before the viewer is moved into the image, after which its size could no longer be
  // relied on. Reserving the sum saves copying a large image as it grows.
  uint64_t total = viewer.size();
  for (const Stored& entry : entries) total += entry.payload->size() + EntryOverhead(entry.name.size());
  book.image = std::move(viewer);
  book.image.reserve(total);
  // Read while the image still holds the viewer alone, so it is the position of the first entry.
  book.archive_offset = book.image.size();
  for (const Stored& entry : entries) {
    AppendEntry(book.image, entry.name, *entry.payload);
    book.names.emplace_back(entry.name);
  }
  return book;
}

void WriteBookFile(std::string_view image, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  // Closed before the test so that a failure to flush the last bytes is noticed too. The one test
  // also covers a failed open or write.
  out.close();
  if (!out) throw std::runtime_error("cannot write the book " + path);
}

BookPlan LargeLookupBookPlan() {
  BookPlan plan;
  plan.seed = 20240601;
  plan.page_count = 8498;
  plan.picture_count = 1500;
  // 69,615,616 bytes of text before deflating. What the deflated pages leave of the 100 MiB goes
  // to the pictures.
  plan.page_text_bytes = uint64_t{8498} * 8192;
  plan.image_size = uint64_t{100} << 20;
  return plan;
}

BookPlan LargeTextBookPlan(size_t page_count) {
  BookPlan plan;
  plan.seed = 20240602;
  plan.page_count = page_count;
  // One picture for 200 pages, 50 for 10,000, and at least one in a small book. With image_size at
  // 0 they take the default size.
  plan.picture_count = std::max<size_t>(1, page_count / 200);
  plan.page_text_bytes = uint64_t{page_count} * 20 * 1024;
  plan.image_size = 0;
  return plan;
}

}  // namespace onebook::testing
