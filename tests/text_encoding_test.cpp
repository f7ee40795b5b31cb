#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/text_encoding.h"

namespace onebook::settings {
namespace {

// The windows-1251 bytes of UTF-8 text made of ASCII and Russian letters,
// written out here so the tests do not depend on the converter they check.
std::string Windows1251(std::string_view utf8) {
  std::string bytes;
  for (std::size_t index = 0; index < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[index]);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
      ++index;
      continue;
    }
    const auto trail = static_cast<unsigned char>(utf8[index + 1]);
    const unsigned code_point = ((lead & 0x1Fu) << 6) | (trail & 0x3Fu);
    index += 2;
    if (code_point >= 0x410 && code_point <= 0x44F) {
      bytes += static_cast<char>(0xC0 + (code_point - 0x410));
    } else if (code_point == 0x401) {
      bytes += '\xA8';
    } else if (code_point == 0x451) {
      bytes += '\xB8';
    } else {
      ADD_FAILURE() << "no windows-1251 byte for U+" << std::hex << code_point;
    }
  }
  return bytes;
}

// Sets ONEBOOK_CODEPAGE for one test and puts back what was there.
class CodePageVariable {
 public:
  explicit CodePageVariable(const char* value) {
    if (const char* old = std::getenv(BookTextEncoding::kCodePageVariable)) saved_ = old;
    setenv(BookTextEncoding::kCodePageVariable, value, 1);
  }
  ~CodePageVariable() {
    if (saved_) {
      setenv(BookTextEncoding::kCodePageVariable, saved_->c_str(), 1);
    } else {
      unsetenv(BookTextEncoding::kCodePageVariable);
    }
  }

 private:
  std::optional<std::string> saved_;
};

const std::string kReplacement = "\xEF\xBF\xBD";

// --- UTF-8 well-formedness ------------------------------------------------

TEST(TextEncodingUtf8, ValidityFollowsTheStrictRules) {
  struct Case {
    std::string bytes;
    bool valid;
    const char* what;
  };
  const std::vector<Case> cases = {
      {"", true, "empty"},
      {"plain ASCII\r\n[cInfo]", true, "ASCII"},
      {std::string("a\0b", 3), true, "NUL is a character"},
      {"\xC3\xA9\xD0\x9A", true, "two-byte forms"},
      {"\xE2\x82\xAC", true, "three-byte form"},
      {"\xF0\x9F\x98\x80", true, "four-byte form"},
      {"\xF4\x8F\xBF\xBF", true, "U+10FFFF, the last code point"},
      {"\xED\x9F\xBF\xEE\x80\x80", true, "U+D7FF and U+E000 around the surrogates"},
      {"\xC0\x80", false, "overlong NUL"},
      {"\xC1\xBF", false, "overlong two-byte"},
      {"\xE0\x80\xAF", false, "overlong three-byte"},
      {"\xF0\x8F\xBF\xBF", false, "overlong four-byte"},
      {"\xED\xA0\x80", false, "surrogate U+D800"},
      {"\xED\xBF\xBF", false, "surrogate U+DFFF"},
      {"\xF4\x90\x80\x80", false, "U+110000"},
      {"\xF5\x80\x80\x80", false, "lead byte above F4"},
      {"\xD0", false, "two-byte form cut short"},
      {"ab\xE2\x82", false, "three-byte form cut short at the end"},
      {"\xF0\x9F\x98 ", false, "four-byte form cut short by a space"},
      {"\x80", false, "lone continuation byte"},
      {"\xCA\xED\xE8\xE3\xE0", false, "windows-1251 letters"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(IsValidUtf8(test.bytes), test.valid) << test.what;
  }
}

// --- The book's code page ---------------------------------------------------

constexpr std::string_view kCyrillicSettings =
    "[cInfo]\r\ntitle=Книга о книгах\r\nauthor=Иван\r\n[cEve]\r\nstart=Добро пожаловать";

TEST(TextEncodingBook, CyrillicWindowsSettingsAreDetectedAndConvertedExactly) {
  const BookTextEncoding encoding = BookTextEncoding::ForBook(Windows1251(kCyrillicSettings),
                                                              std::nullopt);
  EXPECT_EQ(encoding.code_page(), "WINDOWS-1251");
  EXPECT_EQ(encoding.web_charset(), "windows-1251");
  EXPECT_EQ(encoding.ToDisplay(Windows1251("Книга о книгах")), "Книга о книгах");
  EXPECT_EQ(encoding.ToDisplay(Windows1251("Добро пожаловать")), "Добро пожаловать");
  EXPECT_EQ(encoding.ToDisplay(Windows1251(kCyrillicSettings)), kCyrillicSettings);
}

// Titles the detector misreads on its own when they are all the book has
// (it names ISO-8859-7, windows-1256, MAC-CYRILLIC, ISO-8859-5, UTF-8 or
// nothing for these); the windows-1251 reading of the bytes must win.
TEST(TextEncodingBook, ShortCyrillicTitlesAreStillWindows1251) {
  for (std::string_view title : {"Хлеб", "Нет", "ЭКСПО", "ФИЗИКА", "Химия", "Юрий",
                                 "Бюллетень", "Сборник задач", "Пётр", "ПРАВИЛА", "Об"}) {
    const std::string settings = "[cInfo]\r\ntitle=" + std::string(title) + "\r\n";
    const BookTextEncoding encoding = BookTextEncoding::ForBook(Windows1251(settings),
                                                                std::nullopt);
    EXPECT_EQ(encoding.code_page(), "WINDOWS-1251") << title;
    EXPECT_EQ(encoding.ToDisplay(Windows1251(title)), title);
  }
}

// The Cyrillic reading must not take over text of other scripts.
TEST(TextEncodingBook, OtherScriptsKeepTheirWindowsCodePage) {
  struct Case {
    std::string sample;  // bytes as the author's Windows wrote them
    const char* code_page;
    const char* utf8;
  };
  const std::vector<Case> cases = {
      // windows-1252: "Über Bücher" by "Jürgen Müller"; the detector says
      // ISO-8859-1, which a Windows book means as windows-1252.
      {"[cInfo]\r\ntitle=\xDC" "ber B\xFC" "cher\r\nauthor=J\xFC" "rgen M\xFC" "ller\r\n",
       "WINDOWS-1252",
       "[cInfo]\r\ntitle=Über Bücher\r\nauthor=Jürgen Müller\r\n"},
      // windows-1253: "Μαρτίου" (the detector says ISO-8859-7). The accented
      // small letter is a capital in windows-1251, so this is no Cyrillic
      // word.
      {"\xCC\xE1\xF1\xF4\xDF\xEF\xF5", "WINDOWS-1253", "Μαρτίου"},
      {"[cInfo]\r\ntitle=\xCC\xE1\xF1\xF4\xDF\xEF\xF5\r\n", "WINDOWS-1253",
       "[cInfo]\r\ntitle=Μαρτίου\r\n"},
  };
  for (const Case& test : cases) {
    const BookTextEncoding encoding = BookTextEncoding::ForBook(test.sample, std::nullopt);
    EXPECT_EQ(encoding.code_page(), test.code_page) << test.utf8;
    EXPECT_EQ(encoding.ToDisplay(test.sample), test.utf8);
  }
}

TEST(TextEncodingBook, Utf8AndAsciiBooksAreUtf8) {
  for (std::string_view sample : {kCyrillicSettings, std::string_view("[cInfo]\r\ntitle=Guide\r\n"),
                                  std::string_view()}) {
    const BookTextEncoding encoding = BookTextEncoding::ForBook(sample, std::nullopt);
    EXPECT_EQ(encoding.code_page(), "UTF-8") << sample;
    EXPECT_EQ(encoding.web_charset(), "UTF-8") << sample;
    EXPECT_EQ(encoding.ToDisplay(sample), sample);
  }
  EXPECT_EQ(BookTextEncoding().code_page(), "UTF-8");
}

TEST(TextEncodingBook, NothingDetectableFallsBackToWindows1252) {
  // Control bytes and undefined positions: no script at all.
  const BookTextEncoding encoding = BookTextEncoding::ForBook("\x81\x8D\x8F\x90\x9D", std::nullopt);
  EXPECT_EQ(encoding.code_page(), "WINDOWS-1252");
  EXPECT_EQ(encoding.web_charset(), "windows-1252");
}

// --- The reader's setting ---------------------------------------------------

TEST(TextEncodingSetting, ANamedCodePageOverridesDetection) {
  const std::string sample = Windows1251(kCyrillicSettings);
  const BookTextEncoding koi8 = BookTextEncoding::ForBook(sample, "KOI8-R");
  EXPECT_EQ(koi8.code_page(), "KOI8-R");
  EXPECT_EQ(koi8.web_charset(), "KOI8-R");
  // KOI8-R reads the windows-1251 byte of "К" (0xCA) as "й".
  EXPECT_EQ(koi8.ToDisplay("\xCA"), "й");

  const BookTextEncoding spelled = BookTextEncoding::ForBook(sample, "windows-1251");
  EXPECT_EQ(spelled.web_charset(), "windows-1251");

  // A book whose text is plain ASCII gives no clue; the setting decides the
  // charset of its pages.
  EXPECT_EQ(BookTextEncoding::ForBook("[cInfo]\r\ntitle=Guide\r\n", "CP1251").code_page(),
            "CP1251");
  // Real UTF-8 text is not overruled.
  EXPECT_EQ(BookTextEncoding::ForBook(kCyrillicSettings, "CP1251").code_page(), "UTF-8");
}

TEST(TextEncodingSetting, UnknownOrUnfitNamesAreIgnored) {
  const std::string sample = Windows1251(kCyrillicSettings);
  for (std::string_view setting : {"no-such-code-page", "", "UTF-16", "UTF-32LE"}) {
    EXPECT_EQ(BookTextEncoding::ForBook(sample, setting).code_page(), "WINDOWS-1251") << setting;
  }
}

TEST(TextEncodingSetting, ComesFromTheEnvironment) {
  const std::string german = "title=B\xFC" "cher";
  {
    CodePageVariable variable("CP1251");
    EXPECT_EQ(BookTextEncoding::ForBook(german).code_page(), "CP1251");
  }
  {
    CodePageVariable variable("bogus");
    EXPECT_EQ(BookTextEncoding::ForBook(german).code_page(), "WINDOWS-1252");
  }
}

// --- Conversion ------------------------------------------------------------

TEST(TextEncodingConversion, BadBytesBecomeReplacementCharacters) {
  // 0x98 is the one byte windows-1251 leaves undefined.
  EXPECT_EQ(ConvertToUtf8("A\x98\xC1", "WINDOWS-1251"), "A" + kReplacement + "Б");
  EXPECT_EQ(ConvertToUtf8("\x98\x98", "WINDOWS-1251"), kReplacement + kReplacement);
  // A double-byte character cut short at the end, and one with a bad trail.
  EXPECT_EQ(ConvertToUtf8("x\x82\xA0\x82 x\x82", "CP932"), "xあ" + kReplacement + " x" + kReplacement);
  // Broken UTF-8 in a UTF-8 book: each stray byte is replaced, the rest kept.
  EXPECT_EQ(ConvertToUtf8("ok\xC0\x80 \xD0\x9A\xE2\x82", "UTF-8"),
            "ok" + kReplacement + kReplacement + " К" + kReplacement + kReplacement);
  // A code page iconv does not know still shows the ASCII.
  EXPECT_EQ(ConvertToUtf8("a\xE9z", "NO-SUCH-CODE-PAGE"), "a" + kReplacement + "z");
}

TEST(TextEncodingConversion, LongRunsOfBadBytesAreConvertedWhole) {
  const std::string bad(1 << 20, '\x98');
  const std::string converted = ConvertToUtf8(bad + "end", "WINDOWS-1251");
  ASSERT_EQ(converted.size(), bad.size() * kReplacement.size() + 3);
  EXPECT_EQ(converted.substr(converted.size() - 3), "end");
  // Longer than one step of the converter, and all of it convertible.
  const std::string letters(100000, '\xC0');
  EXPECT_EQ(ConvertToUtf8(letters, "WINDOWS-1251").size(), letters.size() * 2);
}

TEST(TextEncodingConversion, Utf8StringsInACodePageBookPassUnchanged) {
  const BookTextEncoding encoding = BookTextEncoding::ForBook(Windows1251(kCyrillicSettings),
                                                              std::nullopt);
  ASSERT_EQ(encoding.code_page(), "WINDOWS-1251");
  EXPECT_EQ(encoding.ToDisplay("Глава 1: Введение"), "Глава 1: Введение");
  EXPECT_EQ(encoding.ToDisplay(Windows1251("Глава 1: Введение")), "Глава 1: Введение");
  EXPECT_EQ(encoding.ToDisplay("ASCII stays"), "ASCII stays");
}

}  // namespace
}  // namespace onebook::settings
