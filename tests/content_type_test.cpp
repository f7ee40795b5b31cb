/*
 * Maps file names to content types and a media flag, and rewrites requests for the book's own
 * media to the address of a local server. Both tests walk a table and print the failing row's name
 * or request, so a new case is one more row.
 */
#include "protocol/content_type.h"

#include <gtest/gtest.h>

#include "protocol/media_address.h"

namespace onebook::protocol {
namespace {

// The last extension decides, in either case: "a.wav.txt" is text, and "wav" without a dot has no
// type. Captions have a type but do not count as media.
TEST(ContentTypeForName, SoundFilmsAndCaptionsHaveTheirTypes) {
  const struct {
    const char* name;
    const char* type;
    bool media;
  } cases[] = {
      {"SOUND/TONE.WAV", "audio/wav", true}, {"a.mp3", "audio/mpeg", true},  {"a.ogg", "audio/ogg", true},
      {"a.oga", "audio/ogg", true},          {"a.opus", "audio/ogg", true},  {"a.flac", "audio/flac", true},
      {"a.aac", "audio/aac", true},          {"a.m4a", "audio/mp4", true},   {"v.webm", "video/webm", true},
      {"v.MP4", "video/mp4", true},          {"v.m4v", "video/mp4", true},   {"v.ogv", "video/ogg", true},
      {"v.vtt", "text/vtt", false},          {"page.htm", "text/html", false}, {"a.wav.txt", "text/plain; charset=utf-8", false},
      {"wav", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ContentTypeForName(c.name), c.type) << c.name;
    EXPECT_EQ(IsMediaName(c.name), c.media) << c.name;
  }
}

// The path keeps its case and escapes and the query stays, but the fragment is dropped:
// "My%20Film.mp4?t=3#x" is sent on as "My%20Film.mp4?t=3".
TEST(MediaServerAddress, TheBooksSoundInEitherFormGoesToTheServer) {
  const std::string base = "http://127.0.0.1:4000/0123/";
  const struct {
    const char* request;
    const char* sent;  // null: left as it is
  } cases[] = {
      {"http://ebook/SOUND/TONE.WAV", "http://127.0.0.1:4000/0123/SOUND/TONE.WAV"},
      {"ebook://ebook/sound/tone.wav", "http://127.0.0.1:4000/0123/sound/tone.wav"},
      {"HTTP://EBOOK/My%20Film.mp4?t=3#x", "http://127.0.0.1:4000/0123/My%20Film.mp4?t=3"},
      {"http://ebook/page.htm", nullptr},
      {"ebook://ebook/track.vtt", nullptr},
      {"http://example.com/film.mp4", nullptr},
      {"file:///tmp/book/film.mp4", nullptr},
  };
  for (const auto& c : cases) {
    auto sent = MediaServerAddress(c.request, base);
    // Both sides fall back to the same text, so an absent result equals a null row.
    EXPECT_EQ(sent.value_or("(unchanged)"), c.sent ? c.sent : "(unchanged)") << c.request;
  }
  // Without a server address even a media name is left alone.
  EXPECT_FALSE(MediaServerAddress("http://ebook/SOUND/TONE.WAV", ""));
}

}  // namespace
}  // namespace onebook::protocol
