// Sound and films of a book in memory mode, played by the web view's own
// player: it reads them over http from the book's loopback server, with
// range requests for seeking.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "archive/book_image.h"
#include "tests/viewer/reading_window.h"
#include "tests/viewer/viewer_test_support.h"

namespace onebook::viewer {
namespace {

using testing::PumpUntil;

// A WAV file of `seconds` of a square wave: 8-bit mono PCM at 8000 Hz.
std::string SquareWave(int seconds) {
  constexpr uint32_t kRate = 8000;
  const uint32_t samples = kRate * static_cast<uint32_t>(seconds);
  std::string wav;
  auto text = [&wav](const char* four) { wav.append(four, 4); };
  auto number = [&wav](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  text("RIFF");
  number(36 + samples, 4);
  text("WAVE");
  text("fmt ");
  number(16, 4);
  number(1, 2);      // PCM
  number(1, 2);      // mono
  number(kRate, 4);  // samples a second
  number(kRate, 4);  // bytes a second
  number(1, 2);      // bytes a sample
  number(8, 2);      // bits a sample
  text("data");
  number(samples, 4);
  for (uint32_t i = 0; i < samples; ++i) wav += static_cast<char>((i / 20) % 2 ? 0xC0 : 0x40);
  return wav;
}

// What the player says of the element with id `id`: "error N" when it has
// given up, else its readyState.
std::string PlayerState(testing::ReadingWindow& open, const std::string& id) {
  return open.Script("(e => e.error ? 'error ' + e.error.code : String(e.readyState))(document.getElementById('" +
                     id + "'))");
}

TEST(MediaPlayback, TheBooksSoundPlaysAndSeeksInMemoryMode) {
  // The sound as a page refers to it: relatively (the web view asks in the
  // viewer's own scheme) and as http://ebook/.
  auto book = testing::ReadingBook(
      testing::Options({}), "",
      {{"INDEX.HTM",
        "<html><body>"
        "<audio id='relative' src='sound/tone.wav' preload='auto'></audio>"
        "<audio id='absolute' src='http://ebook/SOUND/TONE.WAV' preload='auto'></audio>"
        "</body></html>"},
       {"SOUND/TONE.WAV", SquareWave(3)}});
  testing::ReadingWindow open(book);
  // The first page with sound in a run has GStreamer scan its plugins.
  ASSERT_TRUE(open.WaitForPage("index.htm", 60));
  for (const std::string id : {"relative", "absolute"}) {
    SCOPED_TRACE(id);
    // HAVE_ENOUGH_DATA: the player has read the sound and could play it through.
    EXPECT_TRUE(PumpUntil([&] { return PlayerState(open, id) != "0" && PlayerState(open, id) != "1"; }, 15));
    EXPECT_EQ(PlayerState(open, id), "4");
    EXPECT_EQ(open.Script("String(document.getElementById('" + id + "').duration)"), "3");
    open.Script("document.getElementById('" + id + "').currentTime = 2.5; ''");
    EXPECT_TRUE(PumpUntil([&] { return open.Script("String(document.getElementById('" + id + "').seeking)") == "false"; }));
    EXPECT_EQ(open.Script("String(document.getElementById('" + id + "').currentTime)"), "2.5");
    EXPECT_EQ(PlayerState(open, id), "4");
  }
}

}  // namespace
}  // namespace onebook::viewer
