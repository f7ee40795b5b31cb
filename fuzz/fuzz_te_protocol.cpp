// TeProtocol's Start and Read, and the session that hands it requests, for
// arbitrary addresses against a small book: a request is declined or served
// whole, the sink hears of it exactly once, Read hands out exactly the page
// (the entry found under the address's names, or an error page that cannot
// carry markup from the address), and the session serves the same bytes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/book_image.h"
#include "archive/entry_format.h"
#include "fuzz/fuzz_support.h"
#include "protocol/address_lookup.h"
#include "protocol/internet_session.h"
#include "protocol/notice_page.h"
#include "protocol/te_protocol.h"

namespace onebook::fuzzing {
namespace {

using namespace onebook::protocol;

const archive::BookImage& SmallBook() {
  static const archive::BookImage book = [] {
    std::string good = archive::DeflateBuffer("<html><title>Bad</title>fine</html>", 9, 0);
    std::string damaged = good;
    damaged[good.size() / 2] = static_cast<char>(damaged[good.size() / 2] ^ 0x5A);
    std::string image = StandInViewer();
    image += Entry("A PAGE.HTM", "<html><title>Spaced</title>page with a space</html>");
    image += RawEntry("BAD.HTM", damaged);
    image += RawEntry("CUT<B>.HTM", good.substr(0, 5));
    image += Entry("DIR/PIC.JPG", std::string_view("\xff\xd8\xff\xe0 picture\0bytes", 18));
    image += RawEntry("EMPTY.HTM", "");
    image += Entry("INDEX.HTM", "<html><title>Home</title><a href=\"A%20PAGE.HTM\">x</a></html>");
    image += Entry("CAF\xC3\xA9.PNG", "picture with a non-ASCII name");
    image += Entry("STYLE.CSS", "body {}");
    image += RawEntry("STYLE.CSS?V=1", "");
    image += Entry(archive::kSettingsEntry, "[cSettings]\r\nhome=INDEX.HTM\r\n");
    return archive::BookImage::FromBytes(std::move(image));
  }();
  return book;
}

// Records every call, so that the number and order of reports can be
// checked.
class RecordingSink final : public IInternetProtocolSink {
 public:
  void ReportData(BindStatusFlags flags, std::uint64_t progress, std::uint64_t progress_max) noexcept override {
    ++data_reports;
    last_flags = flags;
    last_progress = progress;
    last_progress_max = progress_max;
    if (results != 0) reported_data_after_result = true;
  }
  void ReportResult(HResult result, std::uint32_t, std::string_view) noexcept override {
    ++results;
    last_result = result;
  }

  int data_reports = 0;
  int results = 0;
  bool reported_data_after_result = false;
  BindStatusFlags last_flags = 0;
  std::uint64_t last_progress = 0;
  std::uint64_t last_progress_max = 0;
  HResult last_result = -1;
};

// The page as Read hands it out in pieces of `piece` bytes.
std::string ReadAll(TeProtocol& protocol, size_t piece) {
  std::string page;
  std::vector<char> buffer(piece);
  for (size_t calls = 0;; ++calls) {
    size_t count = 12345;
    HResult result = protocol.Read(buffer.data(), buffer.size(), &count);
    FUZZ_CHECK(result == S_OK || result == S_FALSE);
    FUZZ_CHECK(count <= piece);
    page.append(buffer.data(), count);
    if (result == S_FALSE) break;
    // S_OK promises more to come; it cannot say so forever.
    FUZZ_CHECK(count > 0 && calls <= protocol.total_size());
  }
  // Once done, done: no bytes and S_FALSE again, with or without a count.
  size_t count = 12345;
  FUZZ_CHECK(protocol.Read(buffer.data(), buffer.size(), &count) == S_FALSE && count == 0);
  FUZZ_CHECK(protocol.Read(buffer.data(), buffer.size(), nullptr) == S_FALSE);
  return page;
}

void CheckPage(std::string_view address, std::string_view page) {
  // The names tried: as written first, and then, only when it differs, a
  // decoded form that lost the query and holds no NUL.
  std::vector<std::string> names = EntryNamesToTry(EntryTextOf(address));
  FUZZ_CHECK(names.size() == 1 || (names.size() == 2 && names[1] != names[0] &&
                                    names[1].find('\0') == std::string::npos));
  std::optional<std::string> expected;
  bool lookup_failed = false;
  try {
    for (const std::string& name : names)
      if ((expected = SmallBook().TryFindEntry(name))) break;
  } catch (const archive::EZDecompressionError&) {
    lookup_failed = true;
  }
  if (!lookup_failed) {
    // No entry of any name: the notice naming the last one, unless that is
    // empty (the book's address alone).
    bool missing = !expected && !names.back().empty();
    FUZZ_CHECK(page == (missing ? MissingPageNotice(names.back()) : expected.value_or("")));
    return;
  }
  // The error page's markup is its own: the name is escaped into it.
  constexpr std::string_view kOpening = "The book's entry \"";
  FUZZ_CHECK(page.find("Page cannot be shown") != std::string_view::npos);
  size_t quoted = page.find(kOpening);
  FUZZ_CHECK(quoted != std::string_view::npos);
  size_t closing = page.find('"', quoted + kOpening.size());
  FUZZ_CHECK(closing != std::string_view::npos);
  std::string_view shown = page.substr(quoted + kOpening.size(), closing - quoted - kOpening.size());
  FUZZ_CHECK(shown.find_first_of("<>\"'") == std::string_view::npos);
}

}  // namespace
}  // namespace onebook::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace onebook::fuzzing;
  using namespace onebook::protocol;
  std::string_view address = AsText(data, size);
  ProtocolFactory factory(SmallBook());

  std::shared_ptr<TeProtocol> protocol = factory.CreateInstance();
  auto sink = std::make_shared<RecordingSink>();
  HResult started = protocol->Start(address, sink);
  if (!IsBookAddress(address)) {
    FUZZ_CHECK(started == INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    FUZZ_CHECK(sink->data_reports == 0 && sink->results == 0 && !protocol->sink());
    FUZZ_CHECK(protocol->url().empty() && protocol->total_size() == 0);
    size_t count = 1;
    char byte;
    FUZZ_CHECK(protocol->Read(&byte, 1, &count) == S_FALSE && count == 0);
    return 0;
  }
  FUZZ_CHECK(started == S_OK);
  FUZZ_CHECK(protocol->url() == address);
  FUZZ_CHECK(sink->data_reports == 1 && sink->results == 1 && !sink->reported_data_after_result);
  FUZZ_CHECK(sink->last_flags == kWholePageFlags);
  FUZZ_CHECK(sink->last_result == (protocol->entry_missing() ? INET_E_OBJECT_NOT_FOUND : S_OK));
  FUZZ_CHECK(sink->last_progress == protocol->total_size());
  FUZZ_CHECK(sink->last_progress_max == protocol->total_size());

  // The piece size comes from the address, so that small and large reads
  // are both tried.
  size_t piece = 1 + (size == 0 ? 0 : data[size - 1] % 97);
  std::string page = ReadAll(*protocol, piece);
  FUZZ_CHECK(page.size() == protocol->total_size() && protocol->bytes_read() == page.size());
  CheckPage(address, page);
  FUZZ_CHECK(protocol->Terminate() == S_OK && !protocol->sink());
  size_t count = 1;
  char byte;
  FUZZ_CHECK(protocol->Read(&byte, 1, &count) == S_FALSE && count == 0);

  // The session sends the address to the factory by its scheme and serves
  // the same bytes.
  InternetSession session;
  FUZZ_CHECK(session.RegisterNameSpace(std::make_shared<ProtocolFactory>(SmallBook()), "http") == S_OK);
  std::optional<ServedPage> served = ServeRequest(session, address);
  FUZZ_CHECK(served && served->bytes == page && served->missing == protocol->entry_missing());
  return 0;
}
