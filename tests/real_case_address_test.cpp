// The one rule every case-insensitive lookup of a name on disk follows.
#include "platform/real_case_address.h"
#include "protocol/address_lookup.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace onebook::platform {
namespace {

TEST(NameIgnoringCase, ExactNameWinsElseTheLowestInByteOrder) {
  testing::TemporaryFolder temporary;
  const std::string folder = temporary.path();
  for (const char* name : {"aB.htm", "Ab.htm", "AB.htm", "ab.HTM"}) testing::WriteTestFile(folder + "/" + name, "x");
  testing::WriteTestFile(folder + "/Sub/x.htm", "x");
  testing::WriteTestFile(folder + "/sub/y.htm", "x");
  struct Case {
    std::string asked;
    std::optional<std::string> found;
  } cases[] = {
      {"Ab.htm", "Ab.htm"},  // exists as written
      {"ab.htm", "AB.htm"},  // four fit: "AB.htm" < "Ab.htm" < "aB.htm" < "ab.HTM"
      {"AB.HTM", "AB.htm"},
      {"SUB", "Sub"},
      {"missing.htm", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NameIgnoringCase(folder, c.asked), c.found) << c.asked;
  EXPECT_EQ(NameIgnoringCase(folder + "/none", "x"), std::nullopt);  // a folder that is not there

  // Every lookup built on it chooses alike.
  EXPECT_EQ(FindRealCasePath(folder, "SUB/X.HTM"), "Sub/x.htm");
  EXPECT_EQ(FindRealCasePath(folder, "SUB/Y.HTM"), std::nullopt);  // "Sub" is chosen, and holds no y.htm
  EXPECT_EQ(ResolvePathIgnoringCase(folder + "/AB.HTM"), folder + "/AB.htm");
  EXPECT_EQ(ResolvePathIgnoringCase(folder + "/sub/Y.HTM"), folder + "/sub/y.htm");
  const std::string base = "file://" + folder + "/";
  EXPECT_EQ(protocol::RealCaseAddress(base, base + "ab.htm#top"), base + "AB.htm#top");
}

}  // namespace
}  // namespace onebook::platform
