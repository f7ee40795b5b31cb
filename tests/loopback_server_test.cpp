// The book's loopback server over real sockets, asked by an HTTP client as
// a page on this machine would: what it refuses and which bytes it sends.
#include "protocol/loopback_server.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "httplib.h"

#include "archive/book_image.h"
#include "archive/zlib_codec.h"
#include "protocol/loopback_server_rules.h"
#include "tests/support/test_support.h"

namespace onebook::protocol {
namespace {

using testing::Book;
using testing::FakeViewer;
using testing::RawEntry;

// Bytes of every value, longer than the server's pieces.
std::string Film() {
  // Exactly 200000 bytes; the range cases below rely on that length when they write 199999 for the
  // last byte. The 32-bit product wraps and its top byte is kept: i = 0 gives 0x00, 1 gives 0x9E,
  // 2 gives 0x3C.
  std::string film;
  for (uint32_t i = 0; film.size() < 200000; ++i) film += static_cast<char>((i * 2654435761u) >> 24);
  return film;
}

// Half of a deflated stream runs out before its end, so BROKEN.MP4 is found by name but cannot be
// inflated: the 500 case, as against 404 for a name the book lacks.
std::string CutShort(const std::string& payload) { return payload.substr(0, payload.size() / 2); }

class LoopbackServerTest : public ::testing::Test {
 protected:
  LoopbackServerTest()
      : book_(archive::BookImage::FromBytes(
            Book({{"INDEX.HTM", "<p>home</p>"}, {"MEDIA/FILM.WEBM", Film()}, {"SOUND.WAV", "RIFF"}}) +
            RawEntry("BROKEN.MP4", CutShort(archive::DeflateBuffer(Film(), 9, Z_DEFAULT_STRATEGY))))),
        server_(book_, {"ebook://ebook"}),
        client_("127.0.0.1", server_.port()) {}

  // The server's address path: "/SECRET/".
  std::string Base() const { return server_.base_address().substr(server_.base_address().find('/', 7)); }
  // The Host value that is accepted: address and port together. The cases below see 403 for
  // "localhost" with this port and for the address alone.
  std::string Host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

  // The order matters: members are built as declared, the server from the book and the client from
  // the server's port, and they are destroyed in reverse.
  archive::BookImage book_;
  LoopbackServer server_;
  httplib::Client client_;
};

TEST_F(LoopbackServerTest, AddressHoldsA128BitSecretOnTheLoopbackAddress) {
  const std::string& base = server_.base_address();
  ASSERT_TRUE(base.starts_with("http://" + Host() + "/"));
  const std::string secret = base.substr(base.find('/', 7) + 1, 32);
  // Also settles the length: a secret of 31 digits would bring its closing slash into the 32
  // characters, and the rebuilt address would end in two slashes.
  EXPECT_EQ(base, "http://" + Host() + "/" + secret + "/");
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Another server, another secret.
  LoopbackServer other(book_);
  // Only the paths are compared, since a different port would already make the whole addresses
  // differ.
  EXPECT_NE(other.base_address().substr(other.base_address().find('/', 7)), Base());
}

TEST_F(LoopbackServerTest, RefusesWhatIsNotTheBooksOwnRequest) {
  const std::string secret = Base().substr(1, 32);
  std::string near_secret = secret;
  // Changes the last digit whatever it is, so the wrong secret has the right length and differs in
  // a single character.
  near_secret.back() = near_secret.back() == '0' ? '1' : '0';
  const struct {
    const char* what;
    std::string target;
    std::string host;  // empty: the server's own
    std::string origin;
    int status;
  } cases[] = {
      {"the book's page", Base() + "INDEX.HTM", "", "", 200},
      {"the page asked by a page of the book", Base() + "index.htm", "", "ebook://ebook", 200},
      {"the page asked by a page of the server", Base() + "INDEX.HTM", "", "http://" + Host(), 200},
      {"no secret", "/INDEX.HTM", "", "", 404},
      {"the secret alone", "/" + secret, "", "", 404},
      {"a wrong secret", "/" + near_secret + "/INDEX.HTM", "", "", 404},
      {"the secret cut short", "/" + secret.substr(0, 31) + "/INDEX.HTM", "", "", 404},
      {"the secret deeper", "/x" + Base() + "INDEX.HTM", "", "", 404},
      {"another host (DNS rebinding)", Base() + "INDEX.HTM", "attacker.example:" + std::to_string(server_.port()), "", 403},
      {"localhost", Base() + "INDEX.HTM", "localhost:" + std::to_string(server_.port()), "", 403},
      {"the address without the port", Base() + "INDEX.HTM", "127.0.0.1", "", 403},
      {"another origin", Base() + "INDEX.HTM", "", "http://attacker.example", 403},
      {"an opaque origin", Base() + "INDEX.HTM", "", "null", 403},
      {"a path climbing out", Base() + "../" + secret + "/INDEX.HTM", "", "", 404},
      {"an escaped path climbing out", Base() + "%2e%2e/INDEX.HTM", "", "", 404},
      {"a climb inside the name", Base() + "MEDIA/../INDEX.HTM", "", "", 404},
      {"an entry the book lacks", Base() + "MISSING.HTM", "", "", 404},
      {"an entry that cannot be inflated", Base() + "BROKEN.MP4", "", "", 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Headers headers;
    // Without a Host header of the case's own, httplib sends the address and port it connects to.
    if (!c.host.empty()) headers.emplace("Host", c.host);
    if (!c.origin.empty()) headers.emplace("Origin", c.origin);
    auto answer = client_.Get(c.target.c_str(), headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    // Holds both ways: a 200 carries the page, and a refusal must not carry it under another
    // status.
    EXPECT_EQ(answer->body == "<p>home</p>", c.status == 200);
    // No answer lets a page of another origin read it.
    EXPECT_FALSE(answer->has_header("Access-Control-Allow-Origin"));
  }
}

// The entry is stored as MEDIA/FILM.WEBM and asked for in small letters, so each case also goes
// through the lookup that ignores case.
TEST_F(LoopbackServerTest, AnswersRangesOfAnEntryWithItsContentType) {
  const std::string film = Film();
  const std::string size = std::to_string(film.size());
  // Both ends of a range are included. "bytes=-10" asks for the last ten bytes, 199990 to 199999;
  // an end past the entry is cut to 199999; a start at 200000 or later gives 416 with only the
  // size.
  const struct {
    const char* range;  // empty: none asked
    int status;
    std::string content_range;
    std::string body;
  } cases[] = {
      {"", 200, "", film},
      {"bytes=0-", 206, "bytes 0-199999/" + size, film},
      {"bytes=0-9", 206, "bytes 0-9/" + size, film.substr(0, 10)},
      {"bytes=150000-150099", 206, "bytes 150000-150099/" + size, film.substr(150000, 100)},
      {"bytes=70000-", 206, "bytes 70000-199999/" + size, film.substr(70000)},
      {"bytes=-10", 206, "bytes 199990-199999/" + size, film.substr(199990)},
      {"bytes=-300000", 206, "bytes 0-199999/" + size, film},
      {"bytes=199990-999999", 206, "bytes 199990-199999/" + size, film.substr(199990)},
      {"bytes=200000-", 416, "bytes */" + size, ""},
      {"bytes=999999-1000000", 416, "bytes */" + size, ""},
      {"bytes=-0", 416, "bytes */" + size, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    httplib::Headers headers;
    if (*c.range != '\0') headers.emplace("Range", c.range);
    auto answer = client_.Get((Base() + "media/film.webm").c_str(), headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    // A header that is absent reads as an empty string, which is what the case without a range
    // expects.
    EXPECT_EQ(answer->get_header_value("Content-Range"), c.content_range);
    EXPECT_EQ(answer->get_header_value("Accept-Ranges"), "bytes");
    // Compared as a truth value so that a failure prints the length, not 200000 bytes of binary.
    EXPECT_TRUE(answer->body == c.body) << answer->body.size() << " bytes";
    if (c.status != 416) {
      EXPECT_EQ(answer->get_header_value("Content-Type"), "video/webm");
    }
  }
  // A range of a short entry, with the type of its kind.
  auto sound = client_.Get((Base() + "SOUND.WAV").c_str(), {{"Range", "bytes=1-2"}});
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->status, 206);
  EXPECT_EQ(sound->body, "IF");
  EXPECT_EQ(sound->get_header_value("Content-Type"), "audio/wav");
}

// Captions alone do not count as media; a sound in a subfolder does, with its extension in mixed
// case.
TEST(HoldsMedia, OnlyABookWithSoundOrAFilmNeedsTheServer) {
  EXPECT_FALSE(HoldsMedia(archive::BookImage::FromBytes(Book({{"INDEX.HTM", "x"}, {"CAPTIONS.VTT", "WEBVTT"}}))));
  EXPECT_TRUE(HoldsMedia(archive::BookImage::FromBytes(Book({{"INDEX.HTM", "x"}, {"SUB/TUNE.Ogg", "OggS"}}))));
}

// -1 stands for a bound not given. Of 10 bytes, {5, 1000} is cut to {5, 9}, {-1, 3} means the last
// three, {7, 9}, and {0, -1} is the whole; {50, 60} and {-1, -1} are dropped.
TEST(SatisfiableRanges, CutAtTheEndAndDropWhatBeginsPastIt) {
  const std::vector<AskedRange> asked = {{5, 1000}, {-1, 3}, {50, 60}, {-1, -1}, {0, -1}};
  EXPECT_EQ(SatisfiableRanges(asked, 10), (std::vector<ByteRange>{{5, 9}, {7, 9}, {0, 9}}));
  // An empty entry has no first byte, so even an open range from 0 is dropped.
  EXPECT_TRUE(SatisfiableRanges({{0, -1}}, 0).empty());
}

}  // namespace
}  // namespace onebook::protocol
