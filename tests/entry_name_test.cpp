// Names holding the byte that ends a stored name (0xB6, the second byte of
// "ö", "ж", "¶", "Ķ" in UTF-8): written, found under the names pages use,
// extracted under their own names, and never found by a lookup that knows
// nothing of their stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/book_folder.h"
#include "archive/book_image.h"
#include "archive/book_writer.h"
#include "protocol/address_lookup.h"
#include "protocol/te_protocol.h"
#include "tests/support/test_support.h"
#include "text/ascii.h"

namespace onebook {
namespace {

using testing::TemporaryFolder;

// The names as the builder makes them: ASCII letters in upper case.
const std::string kSchoen = "SCH\xC3\xB6N.HTM";                                       // schön.htm
const std::string kJournal = "\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.HTM";  // журнал.htm
const std::string kPilcrow = "\xC2\xB6/\xC4\xB6.HTM";                                  // ¶/Ķ.htm
const std::string kPercent = "X%.HTM";  // a name that ends where another's stored form goes on
const std::string kLoneByte = "X\xB6.HTM";

archive::BookImage WrittenBook(const TemporaryFolder& folder) {
  std::string path = folder.path() + "/book";
  archive::WriteBook(testing::FakeViewer(),
                     testing::PendingEntries({{kSchoen, "schoen"},
                                              {kJournal, "journal"},
                                              {kPilcrow, "pilcrow"},
                                              {kLoneByte, "lone"},
                                              {kPercent, "percent"},
                                              {"INDEX.HTM", "home"}}),
                     path, 0644);
  return archive::BookImage::Open(path);
}

TEST(NamesHoldingB6, AreWrittenAndFoundButNeverByALookupThatDoesNotKnowTheirForm) {
  TemporaryFolder folder;
  archive::BookImage book = WrittenBook(folder);
  std::vector<std::string> scanned = book.EntryScan();
  std::sort(scanned.begin(), scanned.end());
  std::vector<std::string> expected{kSchoen, kJournal, kPilcrow, kLoneByte, kPercent, "INDEX.HTM"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(scanned, expected);

  std::string_view image = book.bytes();
  for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
           {"sch\xC3\xB6n.htm", "schoen"}, {kJournal, "journal"}, {"\xC2\xB6/\xC4\xB6.htm", "pilcrow"},
           {"x\xB6.htm", "lone"}, {"x%.htm", "percent"}}) {
    EXPECT_EQ(book.FindEntry(name), content) << name;
    // The plain lookup of a viewer that knows nothing of the form: the key
    // made of the name as pages write it, and of the name its scan lists.
    std::string upper = text::UpperCaseAscii(name);
    if (name.find('\xB6') != std::string::npos) {
      EXPECT_EQ(image.find("#1!#" + upper + "\xB6"), std::string_view::npos) << name;
    }
  }
  std::string stored_schoen = "SCH\xC3%b6N.HTM";
  EXPECT_NE(image.find("#1!#" + stored_schoen + "\xB6"), std::string_view::npos);
  for (const std::string& asked : {stored_schoen, text::UpperCaseAscii(stored_schoen)}) {
    EXPECT_EQ(image.find("#1!#" + text::UpperCaseAscii(asked) + "\xB6"), std::string_view::npos) << asked;
    EXPECT_FALSE(book.LocateEntry(asked).found) << asked;
  }
}

// The page served for `address`; nothing when the book holds no such page
// (the request then ends in an error, with a page saying so).
std::optional<std::string> Served(protocol::ProtocolFactory& factory, const std::string& address) {
  struct ResultSink : protocol::IInternetProtocolSink {
    protocol::HResult result = protocol::S_OK;
    void ReportData(protocol::BindStatusFlags, std::uint64_t, std::uint64_t) noexcept override {}
    void ReportResult(protocol::HResult reported, std::uint32_t, std::string_view) noexcept override {
      result = reported;
    }
  };
  auto sink = std::make_shared<ResultSink>();
  auto protocol = factory.CreateInstance();
  EXPECT_EQ(protocol->Start(address, sink), protocol::S_OK) << address;
  if (sink->result != protocol::S_OK) return std::nullopt;
  std::string page(64, '\0');
  size_t count = 0;
  protocol->Read(page.data(), page.size(), &count);
  return page.substr(0, count);
}

TEST(NamesHoldingB6, OpenInMemoryModeUnderTheNamesPagesUse) {
  TemporaryFolder folder;
  archive::BookImage book = WrittenBook(folder);
  protocol::ProtocolFactory factory(book);
  struct Case {
    std::string address;
    std::optional<std::string> page;
  } cases[] = {
      {"http://ebook/sch%C3%B6n.htm", "schoen"},          // as the web view asks for it
      {"http://ebook/sch\xC3\xB6n.htm", "schoen"},         // as the page writes it
      {"http://ebook/SCH%c3%b6N.HTM?v=1", "schoen"},
      {"http://ebook/%D0%B6%D1%83%D1%80%D0%BD%D0%B0%D0%BB.htm", "journal"},
      {"http://ebook/%C2%B6/%C4%B6.htm", "pilcrow"},
      {"http://ebook/x%B6.htm", "lone"},
      {"http://ebook/x%25.htm", "percent"},
      // The stored form names nothing.
      {"http://ebook/SCH%C3%25b6N.HTM", std::nullopt},
      {"http://ebook/sch%C3%25B6n.htm", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Served(factory, c.address), c.page) << c.address;
}

TEST(NamesHoldingB6, BookFolderModeWritesThemUnderTheirOwnNamesAndFindsThem) {
  TemporaryFolder folder, temporary;
  archive::BookImage book = WrittenBook(folder);
  std::string base;
  archive::ExtractBook(book, base, temporary.path());
  std::string path = *archive::FolderPathOfAddress(base);
  EXPECT_EQ(platform::ReadWholeFile(path + "/" + kSchoen), "schoen");
  EXPECT_EQ(platform::ReadWholeFile(path + "/" + kJournal), "journal");
  EXPECT_EQ(platform::ReadWholeFile(path + "/" + kPilcrow), "pilcrow");
  EXPECT_EQ(platform::ReadWholeFile(path + "/" + kLoneByte), "lone");
  EXPECT_EQ(protocol::RealCaseAddress(base, base + "sch%C3%B6n.htm#top"), base + "SCH%C3%B6N.HTM#top");
  EXPECT_EQ(protocol::RealCaseAddress(base, base + "%c2%b6/%c4%b6.htm"), base + "%C2%B6/%C4%B6.HTM");
}

}  // namespace
}  // namespace onebook
