// How an address finds an entry of the book, or its file in the book folder.
#include "protocol/address_lookup.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace onebook::protocol {
namespace {

TEST(EntryNamesToTry, WithoutFragmentAsWrittenFirstThenWithoutQueryAndDecoded) {
  struct Case {
    std::string written;
    std::vector<std::string> names;
  } cases[] = {
      {"INDEX.HTM", {"INDEX.HTM"}},
      {"MY%20PAGE.HTM", {"MY PAGE.HTM"}},  // decoding changes nothing more
      {"_static/style.css?v=3", {"_static/style.css?v=3", "_static/style.css"}},
      {"caf%C3%A9.png", {"caf%C3%A9.png", "caf\xC3\xA9.png"}},
      {"A%2FB.HTM", {"A%2FB.HTM", "A/B.HTM"}},
      // A fragment names a place in the page, never part of its name; a
      // "#" that is part of a name is written %23.
      {"search.html?q=%C3%A9#top", {"search.html?q=%C3%A9", "search.html"}},
      {"page.htm#top", {"page.htm"}},
      {"MY%20PAGE.HTM#part%20two", {"MY PAGE.HTM"}},
      {"b.htm#x?y=1", {"b.htm"}},
      {"c%23.htm#c%23", {"c%23.htm", "c#.htm"}},
      {"#top", {""}},
      {"?v=1", {"?v=1", ""}},
      {"", {""}},
      // Bad input: a "%" that starts no escape stays, and no name holds a
      // NUL byte. Dot pieces are left to the lookups, which refuse them.
      {"100%zz%4.htm", {"100%zz%4.htm"}},
      {"a%00.htm", {"a%00.htm"}},
      {"%2E%2E/x.htm", {"%2E%2E/x.htm", "../x.htm"}},
  };
  for (const Case& c : cases) EXPECT_EQ(EntryNamesToTry(c.written), c.names) << c.written;
}

TEST(RealCaseAddress, FindsTheFileAReferenceMeansInsideTheBookFolderOnly) {
  testing::TemporaryFolder temporary;
  std::string folder = temporary.path() + "/TMP1 2";
  for (const char* file : {"/IMAGES/PIC 1.PNG", "/INDEX.HTM", "/_STATIC/STYLE.CSS", "/IMAGES/CAF\xC3\xA9.PNG",
                           "/CAF%C3%A9.HTM", "/%ZZ.HTM"})
    testing::WriteTestFile(folder + file, "x");
  testing::WriteTestFile(temporary.path() + "/SECRET.HTM", "x");
  std::string base = "file://" + temporary.path() + "/TMP1%202/";
  struct Case {
    std::string address;
    std::optional<std::string> expected;
  } cases[] = {
      {base + "images/pic%201.png", base + "IMAGES/PIC%201.PNG"},
      {base + "index.htm#DO#x?y", base + "INDEX.HTM#DO#x?y"},
      {base + "Index.htm?q=1", base + "INDEX.HTM?q=1"},
      {base + "_static/style.css?v=3", base + "_STATIC/STYLE.CSS?v=3"},
      {base + "images/caf%C3%A9.png", base + "IMAGES/CAF%C3%A9.PNG"},
      // A file named as written wins, as its entry does in memory mode.
      {base + "caf%C3%A9.htm", base + "CAF%25C3%25A9.HTM"},
      {base + "%zz.htm", base + "%25ZZ.HTM"},
      {base + "INDEX.HTM", std::nullopt},          // right as it stands
      {base + "INDEX.HTM?v=1", std::nullopt},
      {base + "missing.htm", std::nullopt},        // no such file in any case
      {base + "../secret.htm", std::nullopt},      // never out of the folder
      {base + "images/../index.htm", std::nullopt},
      {base + "%2E%2E/secret.htm", std::nullopt},
      {base + "..%2Fsecret.htm", std::nullopt},
      {base + "images%2F..%2F..%2Fsecret.htm", std::nullopt},
      {base + "index.htm%00.png", std::nullopt},
      {"file://" + temporary.path() + "/secret.htm", std::nullopt},
      {"http://ebook/index.htm", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RealCaseAddress(base, c.address), c.expected) << c.address;
}

}  // namespace
}  // namespace onebook::protocol
