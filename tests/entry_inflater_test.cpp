/*
 * Checks that reading and skipping a zlib payload in pieces gives back the original text at
 * several piece sizes, and that broken payloads raise EZDecompressionError with the expected
 * message. The sound payloads come from DeflateBuffer over one long generated text. The broken
 * ones are cut or edited from the same output, or are empty.
 */
#include "archive/entry_inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "archive/zlib_codec.h"

namespace onebook::archive {
namespace {

// Text over several of zlib's blocks and the inflater's pieces.
std::string LongText() {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i * 7919 % 100003) + " of the film\n";
  return text;
}

TEST(EntryInflater, ReadsAndSkipsInAnyPiecesToTheSameBytes) {
  const std::string text = LongText();
  const std::string payload = DeflateBuffer(text, 9, Z_DEFAULT_STRATEGY) + "trailing junk";
  for (size_t piece : {size_t{1}, size_t{1000}, size_t{65536}, text.size() + 1}) {
    SCOPED_TRACE(piece);
    EntryInflater inflater(payload);
    std::string read(piece, '\0');
    std::string all;
    // Every other piece is skipped and taken from the text instead.
    for (bool skip = false;; skip = !skip) {
      size_t got = skip ? static_cast<size_t>(inflater.Skip(piece)) : inflater.Read(read.data(), piece);
      if (got == 0) break;
      // A skip yields only a count, so the same stretch is copied from the text at all.size(),
      // which equals the inflater's position as long as the two agree.
      all += skip ? text.substr(all.size(), got) : read.substr(0, got);
    }
    EXPECT_TRUE(all == text);
    EXPECT_EQ(inflater.position(), text.size());
    EXPECT_TRUE(inflater.at_end());
  }
  EXPECT_EQ(InflatedSize(payload), text.size());
}

TEST(EntryInflater, DamageFailsWithZlibsMessagesAsWholeInflationDoes) {
  const std::string good = DeflateBuffer(LongText(), 9, Z_DEFAULT_STRATEGY);
  std::string damaged = good;
  damaged[4] = static_cast<char>(damaged[4] ^ 0x55);
  damaged[5] = static_cast<char>(damaged[5] ^ 0x55);
  std::string bad_check = good;
  bad_check.back() = static_cast<char>(bad_check.back() ^ 1);
  // 0x78 0xBB is a zlib header with the preset dictionary flag set, and a four-byte dictionary id
  // follows it. The length 6 is needed because the bytes hold zeros, at which a plain C string
  // would end.
  const std::string with_dictionary = std::string("\x78\xbb\x00\x00\x00\x01", 6) + good.substr(2);
  const std::pair<std::string, const char*> cases[] = {
      {good.substr(0, good.size() / 2), "buffer error"},
      {"", "buffer error"},
      {damaged, "data error"},
      {bad_check, "data error"},
      {with_dictionary, "stream error"},
  };
  for (const auto& [payload, message] : cases) {
    SCOPED_TRACE(message);
    try {
      InflatedSize(payload);
      ADD_FAILURE() << "inflated";
    } catch (const EZDecompressionError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

}  // namespace
}  // namespace onebook::archive
