/*
 * Checks how zip archives held in memory are opened and read: which member names are accepted,
 * which size limits hold and how damage is reported. Most archives come from the zip fixture, some
 * with a recorded value made false. Names, limits, encryption and compression method are judged on
 * opening, contents only when a member is read, so there is one helper for the error text of each
 * stage.
 */
#include "sources/zip_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zip_fixture.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

using testing::ZipBytes;
using testing::ZipFixtureMember;

constexpr size_t kMiB = size_t{1} << 20;

std::string OpenError(const std::string& bytes, const ZipLimits& limits = {}) {
  try {
    ZipArchive::FromBytes(bytes, "test.epub", limits);
  } catch (const ZipError& error) {
    return error.what();
  }
  return "no error";
}

// Opening stays outside the try block: these archives must open, and an error there would end the
// test instead of passing for a read error.
std::string ReadError(const ZipFixtureMember& member) {
  ZipArchive zip = ZipArchive::FromBytes(ZipBytes({member}), "test.epub");
  try {
    zip.Read(zip.members().at(0));
  } catch (const ZipError& error) {
    return error.what();
  }
  return "no error";
}

TEST(ZipArchive, ReadsStoredAndDeflatedMembersUnderTidyNames) {
  ZipArchive zip = ZipArchive::FromBytes(ZipBytes({{.name = "mimetype", .content = "application/epub+zip", .deflate = false},
                                                   {.name = "OEBPS/"},
                                                   {.name = "OEBPS\\Text\\one.xhtml", .content = std::string(5000, 'a')},
                                                   {.name = "./css//style.css"}}),
                                         "test.epub");
  // The folder entry "OEBPS/" gives no member. Backslashes become slashes, and "./" and doubled
  // slashes disappear.
  std::vector<std::string> names;
  for (const ZipMember& member : zip.members()) names.push_back(member.name);
  EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "OEBPS/Text/one.xhtml", "css/style.css"}));
  EXPECT_EQ(zip.Read(*zip.Find("mimetype")), "application/epub+zip");
  EXPECT_EQ(zip.Read(*zip.Find("OEBPS/Text/one.xhtml")), std::string(5000, 'a'));
  EXPECT_EQ(zip.Read(*zip.Find("css/style.css")), "");
  // Lookup is case-sensitive and returns null for an unknown name.
  EXPECT_EQ(zip.Find("oebps/text/one.xhtml"), nullptr);
}

TEST(ZipArchive, RefusesNamesThatWouldLeaveTheBookByName) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after an embedded NUL. OEBPS/../x.htm is refused although it
  // would stay inside the book.
  for (const std::string& name : {"../evil.htm"s, "a/../../evil.htm"s, "OEBPS/../x.htm"s, "..\\evil.htm"s,
                                  "/etc/passwd"s, "\\windows\\x.dll"s, "C:\\x.htm"s, "c:x.htm"s,
                                  // Each piece looks like a name, and every file call would see "..".
                                  "..\0x/..\0x/.bash_profile"s, "..\0x\\..\0x\\FILE"s, "page.htm\0.png"s}) {
    // The harmless first member shows that one bad name refuses the whole archive.
    std::string error = OpenError(ZipBytes({{.name = "fine.htm", .content = "x"}, {.name = name, .content = "x"}}));
    // A message ends at its first NUL: such a name is shown escaped.
    std::string shown = name.find('\0') == std::string::npos ? name : text::EscapeBytes(name);
    EXPECT_NE(error.find("refused member \"" + shown + "\""), std::string::npos) << text::EscapeBytes(error);
  }
}

TEST(ZipArchive, BoundsEachMemberAndTheWhole) {
  // One MiB for a single member, three for all together.
  const ZipLimits limits{kMiB, 3 * kMiB};
  // A zip bomb: two megabytes of zeros deflate to a few kilobytes.
  std::string error = OpenError(ZipBytes({{.name = "bomb.htm", .content = std::string(2 * kMiB, '\0')}}), limits);
  EXPECT_NE(error.find("\"bomb.htm\" would inflate to more than 1 MiB"), std::string::npos) << error;

  std::vector<ZipFixtureMember> many;
  // Each member is exactly at its own limit, but four make 4 MiB. Without the last, the total is
  // exactly 3 MiB and is accepted.
  for (char c : std::string("abcd")) many.push_back({.name = std::string(1, c) + ".htm", .content = std::string(kMiB, c)});
  error = OpenError(ZipBytes(many), limits);
  EXPECT_NE(error.find("more than 3 MiB in all"), std::string::npos) << error;
  many.pop_back();
  EXPECT_EQ(OpenError(ZipBytes(many), limits), "no error");

  // A member that holds more than it records stops at the recorded size
  // instead of inflating all of it.
  error = ReadError({.name = "liar.htm", .content = std::string(2 * kMiB, '\0'), .recorded_size = 1000});
  // The false size of 1000 passes the limits on opening, so the excess only shows while inflating.
  EXPECT_NE(error.find("damaged member \"liar.htm\" (larger than its recorded size)"), std::string::npos) << error;
}

TEST(ZipArchive, DamagedOrUnreadableArchivesSayWhy) {
  std::string good = ZipBytes({{.name = "a.htm", .content = "hello"}});
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"PK", "not a zip archive (too short)"},
      {std::string(100, 'x'), "no end of central directory"},
      {good.substr(40), "the central directory lies outside the file"},
      {ZipBytes({{.name = "locked.htm", .content = "x", .flags = 1}}), "member \"locked.htm\" is encrypted"},
      {ZipBytes({{.name = "packed.htm", .content = "x", .method = 14}}), "uses compression method 14"},
  };
  // The archive missing its first 40 bytes still has its end record, but the offset recorded there
  // was counted from the old start.
  for (const Case& c : cases) {
    std::string error = OpenError(c.bytes);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(error.starts_with("\"test.epub\": ")) << error;
  }

  EXPECT_NE(ReadError({.name = "a.htm", .content = "hello", .recorded_crc = 1234}).find("CRC-32 mismatch"), std::string::npos);
  // A stored member is not inflated, so its 5 bytes are compared with the recorded 4 directly.
  EXPECT_NE(ReadError({.name = "a.htm", .content = "hello", .deflate = false, .recorded_size = 4}).find("stored size differs"), std::string::npos);
  std::string cut = good;
  // The local header has 30 bytes and the name a.htm 5, so this is the first byte of data.
  cut[30 + 5] ^= 0x55;  // inside the deflated data
  ZipArchive zip = ZipArchive::FromBytes(cut, "test.epub");
  // Only the error type is checked, since the changed byte may be noticed by the inflater or by
  // the checksum.
  EXPECT_THROW(zip.Read(zip.members().at(0)), ZipError);
}

}  // namespace
}  // namespace onebook::sources
