#include "text/character_references.h"

#include <gtest/gtest.h>

#include "text/ascii.h"

namespace onebook::text {
namespace {

TEST(CharacterReferences, DecodesNamedDecimalAndHexadecimalAndLeavesBadOnesAsWritten) {
  struct Case {
    const char* written;
    const char* decoded;
  } cases[] = {
      {"Index &#8212; Python 3.11.2 documentation", "Index \u2014 Python 3.11.2 documentation"},
      {"a &amp; b &lt;&gt;&quot;&apos;", "a & b <>\"'"},
      {"caf&eacute; caf&#233; caf&#xE9; caf&#XE9; caf&#233 and", "caf\u00e9 caf\u00e9 caf\u00e9 caf\u00e9 caf\u00e9 and"},
      {"&nbsp;&yuml;&Alpha;&omega;&sigmaf;&rsquo;&euro;&diams;", "\u00a0\u00ff\u0391\u03c9\u03c2\u2019\u20ac\u2666"},
      // Windows pages mean the code page's bytes by 128 to 159.
      {"&#150;&#x93;&#128;&#x9F; &#129;", "\u2013\u201c\u20ac\u0178 \u0081"},
      {"&#0;&#xD800;&#x110000;&#99999999999;", "\ufffd\ufffd\ufffd\ufffd"},
      // Left as written: unknown names, a name without ";", no digits,
      // a lone "&", the wrong letter case, a name too long to be one.
      {"&unknown; &amp &#; &#x; & alone &EACUTE; &thetasymthetasym;", "&unknown; &amp &#; &#x; & alone &EACUTE; &thetasymthetasym;"},
      {"&&amp;&#38;#38;", "&&&#38;"},
      {"ends with &", "ends with &"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeCharacterReferences(c.written), c.decoded) << c.written;
}

TEST(CollapseWhiteSpace, MakesRunsOneBlankAndNoneAtTheEnds) {
  EXPECT_EQ(CollapseWhiteSpace("\n  Two\t\r\n words \f "), "Two words");
  EXPECT_EQ(CollapseWhiteSpace(" \t\n"), "");
  // No-break spaces are text, not markup space.
  EXPECT_EQ(CollapseWhiteSpace("a\u00a0 b"), "a\u00a0 b");
}

}  // namespace
}  // namespace onebook::text
