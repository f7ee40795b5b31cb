#include "text/case_folding.h"

#include <gtest/gtest.h>

namespace onebook::text {
namespace {

TEST(CaseFolding, FoldsEveryScriptWithCaseToOneCharacterEach) {
  struct Case {
    const char* text;
    const char* folded;
  } cases[] = {
      {"ASCII Only, 123 [@`{]", "ascii only, 123 [@`{]"},
      // Latin-1 Supplement; micro sign to Greek mu; the small letters and
      // the signs between the capitals stay.
      {"\u00c9T\u00c9 \u00c0\u00d6\u00d8\u00de \u00d7\u00f7 \u00e9\u00ff \u00b5", "\u00e9t\u00e9 \u00e0\u00f6\u00f8\u00fe \u00d7\u00f7 \u00e9\u00ff \u03bc"},
      // Latin Extended-A (capitals and small letters alternating) and -B
      // (title-case digraphs), the Kelvin sign and the capital sharp s.
      {"\u0100\u0101\u0139\u017d\u0178 \u01c4\u01c5\u01c6 \u0187 \u212a \u1e9e", "\u0101\u0101\u013a\u017e\u00ff \u01c6\u01c6\u01c6 \u0188 k \u00df"},
      // Greek: final sigma and sigma fold alike; accented capitals.
      {"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3 \u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c2 \u0386\u038f",
       "\u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c3 \u03bf\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c3 \u03ac\u03ce"},
      // Cyrillic, with the letters outside the basic block.
      {"\u041f\u0430\u043a\u0435\u0442 \u041f\u0410\u041a\u0415\u0422 \u0401\u0407\u040e \u0460\u04c0",
       "\u043f\u0430\u043a\u0435\u0442 \u043f\u0430\u043a\u0435\u0442 \u0451\u0457\u045e \u0461\u04cf"},
      // Armenian; Georgian capitals (Asomtavruli, Mtavruli) to their small letters.
      {"\u0531\u0556 \u10a0\u10c5 \u1c90\u1cbf", "\u0561\u0586 \u2d00\u2d25 \u10d0\u10ff"},
      // Nothing to fold: CJK, kana, Hangul, digits of other scripts; the
      // one-to-many folds ("\u00df" to "ss") are not made.
      {"\u691c\u7d22 \u30ab\u30bf \ud55c\uae00 \u0663 \u00df \ufb01", "\u691c\u7d22 \u30ab\u30bf \ud55c\uae00 \u0663 \u00df \ufb01"},
      // Past the Basic Multilingual Plane: Deseret.
      {"\U00010400\U00010427", "\U00010428\U0001044f"},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldCase(c.text), c.folded) << c.text;
  EXPECT_EQ(FoldCodePoint(U'\u0130'), U'\u0130');  // dotted capital I folds only with a locale's rule
  EXPECT_EQ(FoldCodePoint(U'\u0345'), U'\u03b9');
}

// Bytes that are not UTF-8 pass as they are, and the text around them
// still folds.
TEST(CaseFolding, PassesBytesThatAreNotUtf8Unchanged) {
  struct Case {
    std::string text;
    std::string folded;
  } cases[] = {
      {"A\x80" "B", "a\x80" "b"},                       // a stray continuation byte
      {"\xc9T\xc9", "\xc9t\xc9"},                       // Latin-1, not UTF-8
      {"\xc0\x81X", "\xc0\x81x"},                       // an overlong form
      {"\xed\xa0\x80Y", "\xed\xa0\x80y"},               // a surrogate
      {"\xf4\x90\x80\x80Z", "\xf4\x90\x80\x80z"},       // past U+10FFFF
      {"\xd0", "\xd0"},                                 // cut short at the end
      {"\xd0\x9f\xd0", "\xd0\xbf\xd0"},
      {std::string("\0A", 2), std::string("\0a", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldCase(c.text), c.folded);
}

}  // namespace
}  // namespace onebook::text
