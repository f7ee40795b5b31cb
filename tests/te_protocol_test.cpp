/*
 * Drives TeProtocol as a browser would: Start with an address, then Read until S_FALSE, then
 * perhaps Terminate, comparing the bytes served and the calls made on the sink. Most requests are
 * answered from one small in-memory book shared by the tests; others plug in a lookup of their
 * own, to record the names asked for, count lookups or throw. The cases cover how an address
 * becomes an entry name, what is served when no entry matches or an entry cannot be read, and how
 * long a request holds its sink and its page.
 */
#include "protocol/te_protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/book_image.h"
#include "archive/zlib_codec.h"
#include "protocol/content_type.h"
#include "protocol/notice_page.h"
#include "tests/support/test_support.h"

namespace onebook::protocol {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Writes down every call, one line each, so a test can compare the whole
// conversation at once.
class RecordingSink : public IInternetProtocolSink {
 public:
  // Flags are written as a plain number, so an expected line has to spell out the same decimal
  // value. Being noexcept, an exception from building the string would end the program rather than
  // fail one test.
  void ReportData(BindStatusFlags flags, std::uint64_t progress,
                  std::uint64_t progress_max) noexcept override {
    calls.push_back("ReportData " + std::to_string(flags) + " " + std::to_string(progress) +
                    " of " + std::to_string(progress_max));
  }
  void ReportResult(HResult result, std::uint32_t error, std::string_view text) noexcept override {
    calls.push_back("ReportResult " + std::to_string(result) + " " + std::to_string(error) +
                    " '" + std::string(text) + "'");
  }
  std::vector<std::string> calls;
};

// The line expected when a page is reported whole in one call, progress equal to its maximum: a
// page of 17 bytes gives "ReportData 13 17 of 17".
std::string WholePageCall(size_t size) {
  return "ReportData 13 " + std::to_string(size) + " of " + std::to_string(size);
}
const std::string kSucceeded = "ReportResult 0 0 ''";
// Built from the constant with the same std::to_string that RecordingSink uses, so both sides
// print the code alike whatever its sign.
const std::string kNotFound = "ReportResult " + std::to_string(INET_E_OBJECT_NOT_FOUND) + " 404 ''";

// Reads the page in pieces of `piece` bytes until S_FALSE.
std::string ReadAll(TeProtocol& protocol, size_t piece = 7) {
  std::string page;
  std::string buffer(piece, '\0');
  // A protocol that kept answering S_OK would otherwise hang the test run; the bound turns that
  // into a failure. With the default piece of 7 bytes it leaves room for 700,000 bytes, far more
  // than the pages read here.
  for (int guard = 0; guard < 100000; ++guard) {
    size_t count = 0;
    HResult result = protocol.Read(buffer.data(), piece, &count);
    // Appended before the result is looked at, since the last bytes come together with S_FALSE: 17
    // bytes in pieces of 7 arrive as 7, 7 and 3, the 3 with S_FALSE.
    page.append(buffer, 0, count);
    if (result == S_FALSE) return page;
    // An EXPECT, not an ASSERT, because gtest's ASSERT macros can be used just in functions
    // returning void.
    EXPECT_EQ(result, S_OK);
  }
  ADD_FAILURE() << "Read never returned S_FALSE";
  return page;
}

const archive::BookImage& TestBook() {
  static const archive::BookImage book = archive::BookImage::FromBytes(testing::Book({
      {"INDEX.HTM", "<html>home</html>"},
      {"MY PAGE.HTM", "spaced"},
      {"A%2FB.HTM", "escaped name"},
      {"IMAGES/PIC.JPG", "\xff\xd8 picture"},
      {"PHOTOS\\TREE.JPG", "backslash"},
      {"EMPTY.HTM", ""},
      // Names as site generators and non-English authors make them.
      {"_STATIC/STYLE.CSS", "style"},
      {"CAF\xC3\xA9.PNG", "caf\xC3\xA9"},
      {"A/B.HTM", "slashed"},
      {"SEARCH.HTML", "search"},
      // A name that begins another comes first, as the book writer stores them.
      {"PAGE.HTM", "page"},
      {"PAGE.HTM?X=1", "queried name"},
      {"GONE.CSS", "gone"},
      {"GONE.CSS?V=1", ""},
  }));
  return book;
}

TEST(TeProtocolStart, ServesTheEntryTheAddressNames) {
  // For a missing name, `page` is left empty and not compared; the expected body is then made from
  // `missing`. An empty `page` without `missing` means that an empty page is the right answer.
  struct Case {
    std::string address;
    std::string page;
    // The book holds no entry of the address's names: the notice naming
    // this one is served instead, and the request ends as not found.
    std::optional<std::string> missing = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"http://ebook/INDEX.HTM", "<html>home</html>"},
      {"http://ebook/index.htm", "<html>home</html>"},
      {"HTTP://ebook/INDEX.HTM", "<html>home</html>"},
      {"Http://ebook/INDEX.HTM", "<html>home</html>"},
      // A capital host passes the prefix test, but the name comes after the
      // first lower-case "ebook", or from the sixth character.
      {"http://EBOOK/INDEX.HTM", "", "//EBOOK/INDEX.HTM"},
      {"http://EBOOK/ebook/INDEX.HTM", "<html>home</html>"},
      {"http://ebook/MY%20PAGE.HTM", "spaced"},
      {"http://ebook/A%2FB.HTM", "escaped name"},
      {"http://ebook/IMAGES/PIC.JPG", "\xff\xd8 picture"},
      {"http://ebook/PHOTOS/TREE.JPG", "", "PHOTOS/TREE.JPG"},
      {"http://ebook/", ""},  // no name, no page: empty, as ever
      {"http://ebook/EMPTY.HTM", ""},
      {"http://ebook/MISSING.HTM", "", "MISSING.HTM"},
      // Named in the notice as the reader would write it: decoded, without
      // query and fragment.
      {"http://ebook/caf%C3%A9%20au%20lait.htm?v=1#top", "", "caf\xC3\xA9 au lait.htm"},
      // A place in a page is no part of its name.
      {"http://ebook/index.htm#part", "<html>home</html>"},
      {"http://ebook/index.htm?x=1#part", "<html>home</html>"},
      {"http://ebook/MISSING.HTM#INDEX.HTM", "", "MISSING.HTM"},
      // A name no entry has is tried again without its query and with every
      // escape decoded; a name some entry has, even an empty one, wins.
      {"http://ebook/INDEX.HTM?x=1", "<html>home</html>"},
      {"http://ebook/_static/style.css?v=3", "style"},
      {"http://ebook/caf%C3%A9.png", "caf\xC3\xA9"},
      {"http://ebook/CAF%c3%a9.PNG?x", "caf\xC3\xA9"},
      {"http://ebook/search.html?q=caf%C3%A9", "search"},
      {"http://ebook/page.htm?x=1", "queried name"},
      {"http://ebook/page.htm?x=2", "page"},
      {"http://ebook/gone.css?v=1", ""},
      {"http://ebook/gone.css?v=2", "gone"},
      {"http://ebook/A%2fB.HTM", "escaped name"},
      {"http://ebook/A%2FB%2EHTM", "slashed"},
      // Bad input finds nothing, as before.
      {"http://ebook/%zz.htm", "", "%zz.htm"},
      {"http://ebook/INDEX%00.HTM", "", "INDEX%00.HTM"},
      {"http://ebook/%2E%2E/INDEX.HTM", "", "../INDEX.HTM"},
  };
  // One factory serves the whole table, while each case gets a protocol object and a sink of its
  // own, so no case sees the calls or the read position of another.
  ProtocolFactory factory(TestBook());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    auto sink = std::make_shared<RecordingSink>();
    auto protocol = factory.CreateInstance();
    EXPECT_EQ(protocol->Start(c.address, sink), S_OK);
    EXPECT_EQ(protocol->url(), c.address);
    // The notice counts as an ordinary body: its size is what total_size() and ReportData must
    // give, and Read hands it out to the end.
    const std::string page = c.missing ? MissingPageNotice(*c.missing) : c.page;
    EXPECT_EQ(protocol->total_size(), page.size());
    EXPECT_EQ(protocol->entry_missing(), c.missing.has_value());
    // The order matters as well: data first, then the result, also when the result is the 404.
    EXPECT_THAT(sink->calls, ElementsAre(WholePageCall(page.size()), c.missing ? kNotFound : kSucceeded));
    EXPECT_EQ(ReadAll(*protocol), page);
  }
}

TEST(MissingPageNotice, NamesThePageAsTextInAWholeDocument) {
  // The name holds the characters that would break out of the text, so the expected line shows
  // each replaced once. An ampersand replaced last would turn "&lt;" into "&amp;lt;" and fail the
  // match.
  const std::string notice = MissingPageNotice("<b>&\"x\".htm");
  EXPECT_THAT(notice, HasSubstr("<meta charset=\"utf-8\">"));
  EXPECT_THAT(notice, HasSubstr("This book holds no page named \"&lt;b&gt;&amp;&quot;x&quot;.htm\"."));
  EXPECT_THAT(notice, Not(HasSubstr("<b>")));
  EXPECT_TRUE(notice.ends_with("</html>\n"));
}

TEST(TeProtocolStart, LooksUpTheNamesAfterTheHostInTurn) {
  struct Case {
    std::string address;
    std::vector<std::string> names;
  };
  // The first name has just %20 turned into a space and the fragment cut off; the second also
  // loses its query and has its other escapes decoded, once. So %2520%%2020.HTM gives "%2520%
  // 20.HTM", then "%20% 20.HTM", where the new %20 stays as it is. One name alone is expected
  // where the second would equal the first, as for b.htm, or where an escape decodes to a zero
  // byte. In /PAGES/ebook.htm the first lower-case "ebook" is in the file name, and skipping one
  // character after it leaves "htm".
  const std::vector<Case> cases = {
      {"http://ebook/INDEX.HTM", {"INDEX.HTM"}},
      {"HTTP://EBOOK/INDEX.HTM", {"//EBOOK/INDEX.HTM"}},
      {"http://EBOOK/PAGES/ebook.htm", {"htm"}},
      {"http://ebook/MY%20PAGE%20TWO.HTM", {"MY PAGE TWO.HTM"}},
      {"http://ebook/%2520%%2020.HTM", {"%2520% 20.HTM", "%20% 20.HTM"}},
      {"http://ebook/A%2FB%41.HTM", {"A%2FB%41.HTM", "A/BA.HTM"}},
      {"http://ebook/PAGE.HTM?q=1#top", {"PAGE.HTM?q=1", "PAGE.HTM"}},
      {"http://ebook/b.htm#x", {"b.htm"}},
      {"http://ebook/caf%C3%A9%20au%20lait.png?v=2", {"caf%C3%A9 au lait.png?v=2", "caf\xC3\xA9 au lait.png"}},
      {"http://ebook/100%.HTM", {"100%.HTM"}},
      {"http://ebook/A%00.HTM", {"A%00.HTM"}},
      {"http://ebook/", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    std::vector<std::string> asked;
    // Finding nothing makes the protocol go through its whole list of names; a lookup that
    // succeeded would end the list at that name.
    TeProtocol protocol([&](std::string_view name) -> std::optional<std::string> {
      asked.emplace_back(name);
      return std::nullopt;
    });
    // Start answers S_OK though no name was found, as the notice is served in place of the page; a
    // null sink is accepted too.
    EXPECT_EQ(protocol.Start(c.address, nullptr), S_OK);
    EXPECT_EQ(asked, c.names);
  }
}

TEST(ContentTypeForName, ByExtensionInAnyCaseAndNoneForTheUnknown) {
  // The query is no part of the extension, so style.css?v=3 is still text/css. An empty type
  // stands for a name whose extension is unknown or absent.
  const std::pair<const char*, const char*> cases[] = {
      {"INDEX.HTM", "text/html"},          {"_static/app.mjs", "text/javascript"},
      {"data.json", "application/json"},   {"fonts/Lato.WOFF2", "font/woff2"},
      {"f.woff", "font/woff"},             {"f.ttf", "font/ttf"},
      {"f.otf", "font/otf"},               {"page.xhtml", "application/xhtml+xml"},
      {"feed.xml", "application/xml"},     {"m.wasm", "application/wasm"},
      {"v.webm", "video/webm"},            {"v.mp4", "video/mp4"},
      {"a.ogg", "audio/ogg"},              {"a.mp3", "audio/mpeg"},
      {"style.css?v=3", "text/css"},       {"README", ""},
      {"archive.tar.zst", ""},             {"dir.d/file", ""},
  };
  for (auto [name, type] : cases) EXPECT_EQ(ContentTypeForName(name), type) << name;
}

TEST(TeProtocolRead, ReturnsFalseExactlyWhenThePageIsHandedOut) {
  const std::string page = "<html>home</html>";  // 17 bytes
  // The sizes fall on both sides of the page's end. Pieces of 4 take five reads, the last bringing
  // 1 byte with S_FALSE; 16 takes two; 17 and 27 get the whole page and S_FALSE at the first read.
  for (size_t piece : {size_t{1}, size_t{4}, page.size() - 1, page.size(), page.size() + 10}) {
    SCOPED_TRACE(piece);
    ProtocolFactory factory(TestBook());
    auto protocol = factory.CreateInstance();
    ASSERT_EQ(protocol->Start("http://ebook/INDEX.HTM", nullptr), S_OK);
    std::string buffer(piece, '\0');
    std::string received;
    HResult result = S_OK;
    while (result == S_OK) {
      size_t count = 0;
      result = protocol->Read(buffer.data(), piece, &count);
      received.append(buffer, 0, count);
      // Checked after each read: S_FALSE must come with the last byte, neither earlier nor in an
      // extra empty read afterwards.
      EXPECT_EQ(result == S_FALSE, received.size() == page.size());
    }
    EXPECT_EQ(received, page);
    EXPECT_EQ(protocol->bytes_read(), page.size());
    for (int again = 0; again < 2; ++again) {
      // Starts at a value no read here could give, so a Read that left the count untouched would
      // show.
      size_t count = 99;
      EXPECT_EQ(protocol->Read(buffer.data(), piece, &count), S_FALSE);
      EXPECT_EQ(count, 0u);
    }
  }
}

TEST(TeProtocolRead, EmptyPagesEndAtTheFirstRead) {
  // One address names an entry that is empty, the other names nothing; a reader sees the same from
  // both.
  for (const char* address : {"http://ebook/EMPTY.HTM", "http://ebook/"}) {
    SCOPED_TRACE(address);
    ProtocolFactory factory(TestBook());
    auto protocol = factory.CreateInstance();
    ASSERT_EQ(protocol->Start(address, nullptr), S_OK);
    char buffer[16];
    size_t count = 99;
    EXPECT_EQ(protocol->Read(buffer, sizeof buffer, &count), S_FALSE);
    EXPECT_EQ(count, 0u);
  }
}

TEST(TeProtocolRead, WithoutAPageReadsNothingAndEnds) {
  ProtocolFactory factory(TestBook());
  auto protocol = factory.CreateInstance();
  char buffer[16];
  size_t count = 99;
  EXPECT_EQ(protocol->Read(buffer, sizeof buffer, &count), S_FALSE);  // before Start
  EXPECT_EQ(count, 0u);

  // Ended after the first piece: the rest never comes, and the reader is
  // told so rather than left waiting.
  ASSERT_EQ(protocol->Start("http://ebook/INDEX.HTM", nullptr), S_OK);
  // Takes 4 of the 17 bytes, so 13 are still waiting when Terminate drops the page.
  EXPECT_EQ(protocol->Read(buffer, 4, &count), S_OK);
  EXPECT_EQ(protocol->Terminate(), S_OK);
  EXPECT_EQ(protocol->Read(buffer, sizeof buffer, &count), S_FALSE);
  EXPECT_EQ(count, 0u);
}

TEST(TeProtocolStart, DeclinesOtherAddressesWithoutTouchingAnything) {
  ProtocolFactory factory(TestBook());
  auto protocol = factory.CreateInstance();
  auto first_sink = std::make_shared<RecordingSink>();
  ASSERT_EQ(protocol->Start("http://ebook/INDEX.HTM", first_sink), S_OK);
  char buffer[4];
  // Leaves the request part-way through, 4 bytes in, so that a declined Start which reset the
  // position or replaced the page would be noticed. The null count pointer is allowed.
  protocol->Read(buffer, sizeof buffer, nullptr);
  const MemoryStream* stream = protocol->data_stream();

  // Near misses of the prefix: another host, a longer host, no slash after the host, other
  // schemes, no scheme and no text.
  for (const char* address : {"http://example.com/INDEX.HTM", "http://ebooks/INDEX.HTM",
                              "http://ebook", "https://ebook/INDEX.HTM", "ftp://ebook/INDEX.HTM",
                              "file:///ebook/INDEX.HTM", "ebook/INDEX.HTM", ""}) {
    SCOPED_TRACE(address);
    auto sink = std::make_shared<RecordingSink>();
    EXPECT_EQ(protocol->Start(address, sink), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    EXPECT_THAT(sink->calls, IsEmpty());
    // The test's own pointer is the one left, so the declined request kept no hold on the sink.
    EXPECT_EQ(sink.use_count(), 1);
    EXPECT_EQ(protocol->url(), "http://ebook/INDEX.HTM");
    EXPECT_EQ(protocol->bytes_read(), 4u);
    EXPECT_EQ(protocol->total_size(), 17u);
    EXPECT_EQ(protocol->sink(), first_sink);
    EXPECT_EQ(protocol->data_stream(), stream);
  }
  // The first request reads on from where it stood: "<htm" was taken before the declined calls.
  EXPECT_EQ(ReadAll(*protocol), "l>home</html>");
}

TEST(TeProtocolTerminate, ReleasesTheSinkAndThePage) {
  ProtocolFactory factory(TestBook());
  auto protocol = factory.CreateInstance();
  auto first = std::make_shared<RecordingSink>();
  auto second = std::make_shared<RecordingSink>();
  ASSERT_EQ(protocol->Start("http://ebook/MY%20PAGE.HTM", first), S_OK);
  // A second Start on the same object lets go of the sink it held before.
  ASSERT_EQ(protocol->Start("http://ebook/INDEX.HTM", second), S_OK);
  EXPECT_EQ(first.use_count(), 1);
  // Two owners: the test's pointer and the protocol, which holds the sink until Terminate or the
  // next Start.
  EXPECT_EQ(second.use_count(), 2);
  EXPECT_EQ(protocol->bytes_read(), 0u);

  EXPECT_EQ(protocol->Terminate(), S_OK);
  EXPECT_EQ(protocol->sink(), nullptr);
  EXPECT_EQ(protocol->data_stream(), nullptr);
  EXPECT_EQ(second.use_count(), 1);
  // Terminate itself reports nothing; the two calls are those made by Start.
  EXPECT_THAT(second->calls, ElementsAre(WholePageCall(17), kSucceeded));
}

TEST(TeProtocolOperations, RefusedOrWithoutEffect) {
  ProtocolFactory factory(TestBook());
  auto protocol = factory.CreateInstance();
  ASSERT_EQ(protocol->Start("http://ebook/INDEX.HTM", nullptr), S_OK);
  // An arbitrary value, to show that the refused Seek leaves its output alone.
  std::uint64_t position = 77;
  EXPECT_EQ(protocol->Abort(S_OK), E_NOTIMPL);
  EXPECT_EQ(protocol->Suspend(), E_NOTIMPL);
  EXPECT_EQ(protocol->Resume(), E_NOTIMPL);
  EXPECT_EQ(protocol->Seek(0, 0, &position), E_NOTIMPL);
  EXPECT_EQ(position, 77u);
  EXPECT_EQ(protocol->Continue(), S_OK);
  EXPECT_EQ(protocol->LockRequest(), S_OK);
  EXPECT_EQ(protocol->UnlockRequest(), S_OK);
  // None of them disturbed the request.
  EXPECT_EQ(ReadAll(*protocol), "<html>home</html>");
}

TEST(ProtocolFactory, EveryRequestGetsItsOwnObjectAndInflation) {
  int inflations = 0;
  // Wraps the book's lookup to count it. INDEX.HTM is found under the first name tried, so each
  // Start adds exactly one.
  ProtocolFactory factory([&](std::string_view name) {
    ++inflations;
    return TestBook().FindEntry(name);
  });
  auto first = factory.CreateInstance();
  auto second = factory.CreateInstance();
  ASSERT_NE(first, second);
  ASSERT_EQ(first->Start("http://ebook/INDEX.HTM", nullptr), S_OK);
  ASSERT_EQ(second->Start("http://ebook/INDEX.HTM", nullptr), S_OK);
  EXPECT_EQ(inflations, 2);
  EXPECT_NE(first->data_stream(), second->data_stream());
  EXPECT_EQ(ReadAll(*first), "<html>home</html>");
  EXPECT_EQ(ReadAll(*second), "<html>home</html>");
}

// The text zlib's failure gives for these same bytes, asked of the codec itself so that the test
// need not spell out wording that belongs to zlib.
std::string ZlibMessageFor(std::string_view payload) {
  try {
    archive::InflateBuffer(payload);
  } catch (const archive::EZDecompressionError& error) {
    return error.what();
  }
  return "no error";
}

// Starts a request for `address` and returns the page it serves, checking
// that it was reported like any other page.
std::string ServedPageOf(const ProtocolFactory& factory, const std::string& address) {
  // Expects S_OK and a successful result even for an error page. That differs from a missing
  // entry, whose notice ends with the 404 result.
  auto sink = std::make_shared<RecordingSink>();
  auto protocol = factory.CreateInstance();
  EXPECT_EQ(protocol->Start(address, sink), S_OK);
  std::string page = ReadAll(*protocol);
  EXPECT_THAT(sink->calls, ElementsAre(WholePageCall(page.size()), kSucceeded));
  return page;
}

TEST(TeProtocolStart, AnEntryThatCannotBeInflatedGivesAnErrorPage) {
  // The first two bytes, 0x78 0x9C, are a valid zlib header, so inflation fails in the data after
  // it and not at the start.
  const std::string damaged = "x\x9c not deflate data";
  auto book = archive::BookImage::FromBytes(testing::FakeViewer() +
                                            testing::RawEntry("<B&\"D'>.HTM", damaged) +
                                            testing::Entry("BIG.HTM", std::string(1000, 'a')));
  // Set before the factory is made from the book. BIG.HTM is sound but inflates to 1000 bytes,
  // over the limit of 100, and its page reports that as zlib's "insufficient memory".
  book.set_inflate_limit(100);
  ProtocolFactory factory(book);

  std::string page = ServedPageOf(factory, "http://ebook/<b&\"d'>.htm");
  EXPECT_THAT(page, HasSubstr("&lt;B&amp;&quot;D&#39;&gt;.HTM"));
  EXPECT_THAT(page, Not(HasSubstr("<B&")));
  EXPECT_THAT(page, HasSubstr("(zlib: " + ZlibMessageFor(damaged) + ")"));

  EXPECT_THAT(ServedPageOf(factory, "http://ebook/BIG.HTM"),
              HasSubstr("\"BIG.HTM\" cannot be inflated (zlib: insufficient memory)"));
}

TEST(TeProtocolStart, NoFailureOfTheLookupEscapes) {
  // The return type has to be written out: a lambda that just throws would be deduced to return
  // void and would not fit a lookup. The match stops at the bracket because the text of
  // std::bad_alloc differs between libraries.
  ProtocolFactory out_of_memory([](std::string_view) -> std::string { throw std::bad_alloc(); });
  EXPECT_THAT(ServedPageOf(out_of_memory, "http://ebook/A.HTM"),
              HasSubstr("\"A.HTM\" cannot be read ("));
  // An int carries no message, so the sentence ends without a bracketed reason; it also shows that
  // exceptions not derived from std::exception are caught.
  ProtocolFactory odd_failure([](std::string_view) -> std::string { throw 42; });
  EXPECT_THAT(ServedPageOf(odd_failure, "http://ebook/A.HTM"),
              HasSubstr("\"A.HTM\" cannot be read."));
}

}  // namespace
}  // namespace onebook::protocol
