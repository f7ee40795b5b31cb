// The book's text encoding: detection of its code page and conversion of its
// strings to UTF-8.

#include "settings/text_encoding.h"

#include <uchardet/uchardet.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iconv.h>
#include <memory>
#include <utility>

#include "text/ascii.h"

namespace onebook::settings {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD
// The code page of a Western Windows, the most common one among books.
constexpr std::string_view kDefaultCodePage = "WINDOWS-1252";
constexpr std::string_view kDefaultWebCharset = "windows-1252";

bool IsAscii(unsigned char byte) { return byte < 0x80; }

using text::EqualIgnoringAsciiCase;

bool NamesUtf8(std::string_view code_page) {
  return EqualIgnoringAsciiCase(code_page, "UTF-8") || EqualIgnoringAsciiCase(code_page, "UTF8");
}

// ---------------------------------------------------------------------------
// UTF-8 well-formedness.

// The length of the well-formed UTF-8 sequence that starts at `position`, or
// 0 when none starts there. The ranges of the second byte are what rule out
// overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF
// (F4); lead bytes C0, C1 and F5..FF never start a sequence.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t position) {
  auto byte_at = [&](std::size_t offset) -> unsigned {
    return static_cast<unsigned char>(text[position + offset]);
  };
  const std::size_t available = text.size() - position;
  const unsigned lead = byte_at(0);
  if (lead < 0x80) return 1;

  std::size_t length = 0;
  unsigned second_low = 0x80;
  unsigned second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return 0;
  }
  if (available < length) return 0;
  if (byte_at(1) < second_low || byte_at(1) > second_high) return 0;
  for (std::size_t offset = 2; offset < length; ++offset) {
    if (byte_at(offset) < 0x80 || byte_at(offset) > 0xBF) return 0;
  }
  return length;
}

// Text that claims to be UTF-8 but is not: each byte that starts no
// well-formed sequence becomes U+FFFD.
std::string RepairUtf8(std::string_view text) {
  std::string repaired;
  repaired.reserve(text.size());
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t length = Utf8SequenceLength(text, position);
    if (length == 0) {
      repaired += kReplacementCharacter;
      ++position;
    } else {
      repaired.append(text.substr(position, length));
      position += length;
    }
  }
  return repaired;
}

// ---------------------------------------------------------------------------
// Conversion with iconv.

// One conversion from a code page to UTF-8; closed when it goes out of scope.
class Converter {
 public:
  explicit Converter(std::string_view code_page)
      : descriptor_(iconv_open("UTF-8", std::string(code_page).c_str())) {}
  ~Converter() {
    if (is_open()) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool is_open() const { return descriptor_ != kFailed; }

  // Converts all of `bytes`, appending to `utf8`. A byte the code page cannot
  // convert, or an incomplete character at the end, becomes U+FFFD and the
  // conversion resumes at the next byte, so every step makes progress and
  // the whole is linear in the input.
  void Convert(std::string_view bytes, std::string& utf8) {
    // iconv's interface is not const-correct; it only reads the input.
    char* input = const_cast<char*>(bytes.data());
    std::size_t input_left = bytes.size();
    while (input_left > 0) {
      const std::size_t result = Step(&input, &input_left, utf8);
      if (result != kError) continue;  // input_left is 0 now
      if (errno == E2BIG) continue;    // the chunk was full; go on
      Flush(utf8);
      utf8 += kReplacementCharacter;
      ++input;
      --input_left;
    }
    Flush(utf8);
  }

 private:
  static inline const iconv_t kFailed = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
  static constexpr std::size_t kError = static_cast<std::size_t>(-1);
  // Far more than the longest output of one character, so a step always
  // moves on.
  static constexpr std::size_t kChunkSize = 4096;

  std::size_t Step(char** input, std::size_t* input_left, std::string& utf8) {
    std::array<char, kChunkSize> chunk;
    char* output = chunk.data();
    std::size_t output_left = chunk.size();
    const std::size_t result = iconv(descriptor_, input, input_left, &output, &output_left);
    const int saved_errno = errno;
    utf8.append(chunk.data(), chunk.size() - output_left);
    errno = saved_errno;
    return result;
  }

  // Writes out what the converter holds back (a base letter waiting for a
  // combining mark in some code pages) and returns it to its initial state.
  void Flush(std::string& utf8) {
    std::array<char, kChunkSize> chunk;
    char* output = chunk.data();
    std::size_t output_left = chunk.size();
    iconv(descriptor_, nullptr, nullptr, &output, &output_left);
    utf8.append(chunk.data(), chunk.size() - output_left);
  }

  iconv_t descriptor_;
};

// Without a converter, ASCII is still ASCII; the rest cannot be read.
std::string ReplaceNonAscii(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char byte : bytes) {
    if (IsAscii(static_cast<unsigned char>(byte))) {
      text += byte;
    } else {
      text += kReplacementCharacter;
    }
  }
  return text;
}

// A code page iconv knows and that keeps ASCII as ASCII. The settings are
// INI text whose structure is ASCII, so a code page such as UTF-16 cannot be
// the book's.
bool IsUsableCodePage(std::string_view code_page) {
  Converter converter(code_page);
  if (!converter.is_open()) return false;
  constexpr std::string_view kAsciiProbe = "[cInfo]\r\ntitle=Az 09~";
  std::string converted;
  converter.Convert(kAsciiProbe, converted);
  return converted == kAsciiProbe;
}

// ---------------------------------------------------------------------------
// Detection.

enum class Script { kLatin, kCyrillic, kGreek, kHebrew, kArabic, kThai, kEastAsian };

struct KnownCodePage {
  std::string_view detector_name;  // as uchardet spells it
  std::string_view code_page;      // the iconv name we convert with
  std::string_view web_charset;    // the browser's name for it
  Script script;
};

// What the detector names, read as the code page a Windows machine writes
// for that script. Books are made on Windows, whose text is always in one of
// its ANSI code pages, while the detector often names an ISO, Mac or DOS
// relative instead (windows-1253 text always comes back as ISO-8859-7,
// windows-1252 mostly as ISO-8859-1, short windows-1251 text as ISO-8859-5
// or MAC-CYRILLIC). Multi-byte East Asian code pages are structurally
// distinct and are taken as named, widened to their Windows supersets.
// UTF-16/32 and anything not listed are not a book's code page.
constexpr std::array kKnownCodePages{
    KnownCodePage{"WINDOWS-1252", "WINDOWS-1252", "windows-1252", Script::kLatin},
    KnownCodePage{"ISO-8859-1", "WINDOWS-1252", "windows-1252", Script::kLatin},
    KnownCodePage{"ISO-8859-15", "WINDOWS-1252", "windows-1252", Script::kLatin},
    KnownCodePage{"ISO-8859-3", "WINDOWS-1252", "windows-1252", Script::kLatin},
    KnownCodePage{"ISO-8859-10", "WINDOWS-1252", "windows-1252", Script::kLatin},
    KnownCodePage{"WINDOWS-1250", "WINDOWS-1250", "windows-1250", Script::kLatin},
    KnownCodePage{"ISO-8859-2", "WINDOWS-1250", "windows-1250", Script::kLatin},
    KnownCodePage{"ISO-8859-16", "WINDOWS-1250", "windows-1250", Script::kLatin},
    KnownCodePage{"MAC-CENTRALEUROPE", "WINDOWS-1250", "windows-1250", Script::kLatin},
    KnownCodePage{"IBM852", "WINDOWS-1250", "windows-1250", Script::kLatin},
    KnownCodePage{"WINDOWS-1254", "WINDOWS-1254", "windows-1254", Script::kLatin},
    KnownCodePage{"ISO-8859-9", "WINDOWS-1254", "windows-1254", Script::kLatin},
    KnownCodePage{"WINDOWS-1257", "WINDOWS-1257", "windows-1257", Script::kLatin},
    KnownCodePage{"ISO-8859-13", "WINDOWS-1257", "windows-1257", Script::kLatin},
    KnownCodePage{"ISO-8859-4", "WINDOWS-1257", "windows-1257", Script::kLatin},
    KnownCodePage{"WINDOWS-1258", "WINDOWS-1258", "windows-1258", Script::kLatin},
    KnownCodePage{"VISCII", "WINDOWS-1258", "windows-1258", Script::kLatin},
    KnownCodePage{"WINDOWS-1251", "WINDOWS-1251", "windows-1251", Script::kCyrillic},
    KnownCodePage{"ISO-8859-5", "WINDOWS-1251", "windows-1251", Script::kCyrillic},
    KnownCodePage{"KOI8-R", "WINDOWS-1251", "windows-1251", Script::kCyrillic},
    KnownCodePage{"MAC-CYRILLIC", "WINDOWS-1251", "windows-1251", Script::kCyrillic},
    KnownCodePage{"IBM866", "WINDOWS-1251", "windows-1251", Script::kCyrillic},
    KnownCodePage{"IBM855", "WINDOWS-1251", "windows-1251", Script::kCyrillic},
    KnownCodePage{"WINDOWS-1253", "WINDOWS-1253", "windows-1253", Script::kGreek},
    KnownCodePage{"ISO-8859-7", "WINDOWS-1253", "windows-1253", Script::kGreek},
    KnownCodePage{"WINDOWS-1255", "WINDOWS-1255", "windows-1255", Script::kHebrew},
    KnownCodePage{"ISO-8859-8", "WINDOWS-1255", "windows-1255", Script::kHebrew},
    KnownCodePage{"WINDOWS-1256", "WINDOWS-1256", "windows-1256", Script::kArabic},
    KnownCodePage{"ISO-8859-6", "WINDOWS-1256", "windows-1256", Script::kArabic},
    KnownCodePage{"TIS-620", "WINDOWS-874", "windows-874", Script::kThai},
    KnownCodePage{"ISO-8859-11", "WINDOWS-874", "windows-874", Script::kThai},
    KnownCodePage{"SHIFT_JIS", "CP932", "Shift_JIS", Script::kEastAsian},
    KnownCodePage{"EUC-JP", "EUC-JP", "EUC-JP", Script::kEastAsian},
    KnownCodePage{"ISO-2022-JP", "ISO-2022-JP", "ISO-2022-JP", Script::kEastAsian},
    KnownCodePage{"GB18030", "GB18030", "gb18030", Script::kEastAsian},
    KnownCodePage{"BIG5", "CP950", "Big5", Script::kEastAsian},
    KnownCodePage{"EUC-TW", "EUC-TW", "EUC-TW", Script::kEastAsian},
    KnownCodePage{"EUC-KR", "CP949", "EUC-KR", Script::kEastAsian},
    KnownCodePage{"UHC", "CP949", "EUC-KR", Script::kEastAsian},
    KnownCodePage{"ISO-2022-KR", "ISO-2022-KR", "ISO-2022-KR", Script::kEastAsian},
};

// The entry for a detector's name, or nothing for a name that is no book's
// code page (and for "", the detector's "cannot tell").
const KnownCodePage* FindByDetectorName(std::string_view detector_name) {
  for (const KnownCodePage& known : kKnownCodePages) {
    if (EqualIgnoringAsciiCase(detector_name, known.detector_name)) return &known;
  }
  return nullptr;
}

// The browser's name for a code page the reader named: ours when it is one
// of the code pages we convert with, otherwise the reader's own spelling
// (the browser knows most iconv names, e.g. "KOI8-R", "CP1251").
std::string WebCharsetForSetting(std::string_view code_page) {
  if (NamesUtf8(code_page)) return std::string(kUtf8);
  for (const KnownCodePage& known : kKnownCodePages) {
    if (EqualIgnoringAsciiCase(code_page, known.code_page)) return std::string(known.web_charset);
  }
  return std::string(code_page);
}

// What uchardet makes of the sample: its name for the charset, or "" when it
// cannot tell.
std::string AskDetector(std::string_view sample) {
  struct DetectorDeleter {
    void operator()(uchardet* detector) const { uchardet_delete(detector); }
  };
  std::unique_ptr<uchardet, DetectorDeleter> detector(uchardet_new());
  if (!detector) return {};
  if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return {};
  uchardet_data_end(detector.get());
  const char* charset = uchardet_get_charset(detector.get());
  return charset == nullptr ? std::string() : std::string(charset);
}

// --- Short Cyrillic text ---------------------------------------------------
//
// The detector decides from letter statistics, and a title of a few words
// gives it too little to go on: on month and day names of Russian,
// Ukrainian, Belarusian, Bulgarian, Serbian and Macedonian in windows-1251 it
// names a wrong code page for nearly one word in three (mostly ISO-8859-7,
// then windows-1252, ISO-8859-5, windows-1256, MAC-CYRILLIC, UTF-8 or
// nothing). The bytes themselves say more: windows-1251 Cyrillic comes in
// whole words of high bytes with the case pattern of real words (all small,
// all capitals, or one capital first), whereas Latin-script text mixes high
// bytes with ASCII letters inside words; on the same word lists of nine
// Latin-script languages no sample passed this test.
//
// Other scripts also form whole high-byte words, so where the detector names
// one the test weighs the cost of each mistake:
// - Greek: overruled. It is the detector's usual wrong answer for short
//   Cyrillic text, and real Greek text rarely reads as Cyrillic words: its
//   accented small letters are capitals in windows-1251 and break the case
//   pattern. What remains at risk is Greek of a few unaccented words (an
//   all-capitals title and nothing else), for which ONEBOOK_CODEPAGE exists.
// - Arabic and Thai: overruled only when one of the Cyrillic vowels а, о, и
//   occurs, letters those code pages put where rare letters or signs are.
// - Hebrew (whose letters read as small Cyrillic letters) and the
//   multi-byte East Asian code pages: taken as the detector names them.
// With this, 232 of the 234 single Cyrillic words above and 238 of 240
// random three-word samples come out right (the misses are two-letter
// abbreviations).

enum class LetterCase { kNone, kSmall, kCapital };

// The case of a windows-1251 byte that is a Cyrillic letter, or kNone.
LetterCase Windows1251LetterCase(unsigned char byte) {
  if (byte >= 0xE0) return LetterCase::kSmall;
  if (byte >= 0xC0) return LetterCase::kCapital;
  switch (byte) {
    // Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ
    case 0x80: case 0x81: case 0x8A: case 0x8C: case 0x8D: case 0x8E: case 0x8F:
    case 0xA1: case 0xA3: case 0xA5: case 0xA8: case 0xAA: case 0xAF: case 0xB2:
    case 0xBD:
      return LetterCase::kCapital;
    // ѓ ђ љ њ ќ ћ џ ў і ґ ё є ј ѕ ї
    case 0x83: case 0x90: case 0x9A: case 0x9C: case 0x9D: case 0x9E: case 0x9F:
    case 0xA2: case 0xB3: case 0xB4: case 0xB8: case 0xBA: case 0xBC: case 0xBE:
    case 0xBF:
      return LetterCase::kSmall;
    default:
      return LetterCase::kNone;
  }
}

bool IsAsciiLetter(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// а о и in either case.
bool IsCommonCyrillicVowel(unsigned char byte) {
  return byte == 0xE0 || byte == 0xC0 || byte == 0xEE || byte == 0xCE || byte == 0xE8 ||
         byte == 0xC8;
}

struct CyrillicReading {
  bool reads_as_cyrillic = false;
  bool has_common_vowel = false;
};

// How the sample reads in windows-1251. A word is a run of letters (ASCII
// letters and Cyrillic ones); every other byte separates words. A word with
// Cyrillic letters is well-formed when it has no ASCII letters and its case
// pattern is that of a word. The sample reads as Cyrillic when it has at
// least two Cyrillic letters, no byte that windows-1251 leaves undefined,
// and at most one ill-formed word for every ten well-formed ones (a brand
// name such as "iPhone-а" in a long text should not spoil the reading).
CyrillicReading ReadAsWindows1251(std::string_view sample) {
  constexpr unsigned char kUndefinedInWindows1251 = 0x98;
  CyrillicReading reading;
  std::size_t cyrillic_letters = 0;
  std::size_t well_formed_words = 0;
  std::size_t ill_formed_words = 0;

  // The word being read.
  bool has_ascii_letter = false;
  std::size_t small = 0;
  std::size_t capitals = 0;
  bool capital_first = false;
  auto end_word = [&] {
    if (small + capitals > 0) {
      const bool case_pattern = capitals == 0 || small == 0 || (capital_first && capitals == 1);
      if (!has_ascii_letter && case_pattern) {
        ++well_formed_words;
      } else {
        ++ill_formed_words;
      }
    }
    has_ascii_letter = false;
    small = capitals = 0;
    capital_first = false;
  };

  for (char character : sample) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte == kUndefinedInWindows1251) return reading;
    const LetterCase letter_case = Windows1251LetterCase(byte);
    if (letter_case == LetterCase::kNone) {
      if (IsAsciiLetter(byte)) {
        has_ascii_letter = true;
      } else {
        end_word();
      }
      continue;
    }
    ++cyrillic_letters;
    if (IsCommonCyrillicVowel(byte)) reading.has_common_vowel = true;
    if (letter_case == LetterCase::kCapital) {
      if (small == 0 && capitals == 0 && !has_ascii_letter) capital_first = true;
      ++capitals;
    } else {
      ++small;
    }
  }
  end_word();

  reading.reads_as_cyrillic = cyrillic_letters >= 2 && ill_formed_words * 10 <= well_formed_words;
  return reading;
}

// Whether the sample is windows-1251 although the detector said otherwise
// (or nothing): see the note above.
bool OverrideWithWindows1251(std::string_view sample, const KnownCodePage* detected) {
  const CyrillicReading reading = ReadAsWindows1251(sample);
  if (!reading.reads_as_cyrillic) return false;
  if (detected == nullptr) return true;
  switch (detected->script) {
    case Script::kLatin:
    case Script::kCyrillic:
    case Script::kGreek:
      return true;
    case Script::kArabic:
    case Script::kThai:
      return reading.has_common_vowel;
    case Script::kHebrew:
    case Script::kEastAsian:
      return false;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------

bool IsValidUtf8(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t length = Utf8SequenceLength(text, position);
    if (length == 0) return false;
    position += length;
  }
  return true;
}

std::string ConvertToUtf8(std::string_view bytes, std::string_view code_page) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  if (NamesUtf8(code_page)) return RepairUtf8(bytes);
  Converter converter(code_page);
  if (!converter.is_open()) return ReplaceNonAscii(bytes);
  std::string utf8;
  utf8.reserve(bytes.size() * 2);
  converter.Convert(bytes, utf8);
  return utf8;
}

std::optional<std::string> ConvertFromUtf8(std::string_view utf8, std::string_view code_page) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  if (NamesUtf8(code_page)) return std::string(utf8);
  iconv_t descriptor = iconv_open(std::string(code_page).c_str(), "UTF-8");
  if (descriptor == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) return std::nullopt;
  // No character takes more than four bytes in any code page iconv knows.
  std::string out(utf8.size() * 4 + 16, '\0');
  char* input = const_cast<char*>(utf8.data());  // iconv only reads it
  std::size_t input_left = utf8.size();
  char* output = out.data();
  std::size_t output_left = out.size();
  const bool converted = iconv(descriptor, &input, &input_left, &output, &output_left) != static_cast<std::size_t>(-1) &&
                         iconv(descriptor, nullptr, nullptr, &output, &output_left) != static_cast<std::size_t>(-1);
  iconv_close(descriptor);
  if (!converted) return std::nullopt;
  out.resize(out.size() - output_left);
  return out;
}

BookTextEncoding::BookTextEncoding() : BookTextEncoding(std::string(kUtf8), std::string(kUtf8)) {}

BookTextEncoding::BookTextEncoding(std::string code_page, std::string web_charset)
    : code_page_(std::move(code_page)), web_charset_(std::move(web_charset)) {}

BookTextEncoding BookTextEncoding::ForBook(std::string_view sample) {
  const char* setting = std::getenv(kCodePageVariable);
  if (setting == nullptr) return ForBook(sample, std::nullopt);
  return ForBook(sample, std::string_view(setting));
}

BookTextEncoding BookTextEncoding::ForBook(std::string_view sample,
                                           std::optional<std::string_view> code_page_setting) {
  const bool valid_utf8 = IsValidUtf8(sample);
  bool ascii_only = true;
  for (char byte : sample) ascii_only = ascii_only && IsAscii(static_cast<unsigned char>(byte));

  // Non-ASCII text that is well-formed UTF-8 is UTF-8: in a Windows code
  // page, letters almost never happen to form valid UTF-8 sequences.
  if (valid_utf8 && !ascii_only) return BookTextEncoding();

  // The reader's word comes next. It also decides for a book whose sample is
  // pure ASCII, where the sample gives no clue but pages without a charset
  // declaration may still be in the author's code page.
  if (code_page_setting && !code_page_setting->empty() && IsUsableCodePage(*code_page_setting)) {
    // Taken as the reader spelled it: an explicit KOI8-R means KOI8-R, not
    // the Windows code page a detected KOI8-R stands for.
    return BookTextEncoding(std::string(*code_page_setting),
                            WebCharsetForSetting(*code_page_setting));
  }
  if (ascii_only) return BookTextEncoding();

  const std::string_view detection_sample = sample.substr(0, kDetectionLimit);
  const KnownCodePage* detected = FindByDetectorName(AskDetector(detection_sample));
  if (OverrideWithWindows1251(detection_sample, detected)) {
    detected = FindByDetectorName("WINDOWS-1251");
  }
  if (detected == nullptr) {
    return BookTextEncoding(std::string(kDefaultCodePage), std::string(kDefaultWebCharset));
  }
  return BookTextEncoding(std::string(detected->code_page), std::string(detected->web_charset));
}

std::string BookTextEncoding::ToDisplay(std::string_view bytes) const {
  return ConvertToUtf8(bytes, code_page_);
}

}  // namespace onebook::settings
