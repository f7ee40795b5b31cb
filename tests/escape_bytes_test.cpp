// Names and paths shown on a terminal: every byte that could drive it is
// written out as an escape.
#include <gtest/gtest.h>

#include <string>

#include "text/ascii.h"

namespace onebook::text {
namespace {

TEST(EscapeBytes, WritesControlBytesAndUtf8C1ControlsAsEscapes) {
  struct Case {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"plain \xC3\xA9 name", "plain \xC3\xA9 name"},
      {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
      {std::string("\0\x1B[2J\x7F", 6), "\\x00\\x1B[2J\\x7F"},
      // C1 controls in UTF-8: CSI, OSC, ST, NEL and the first and last of them.
      {"\xC2\x9B" "2J \xC2\x9D" "0;t\xC2\x9C \xC2\x85 \xC2\x80\xC2\x9F",
       "\\xC2\\x9B2J \\xC2\\x9D0;t\\xC2\\x9C \\xC2\\x85 \\xC2\\x80\\xC2\\x9F"},
      // Printable neighbours stay: U+00A0 onwards, and C2 alone or last.
      {"\xC2\xA0\xC2\xB6 \xC2", "\xC2\xA0\xC2\xB6 \xC2"},
      // A C1 byte that no C2 leads is no character in UTF-8; a terminal
      // reading UTF-8 shows it as a replacement.
      {"\x9B" "2J", "\x9B" "2J"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeBytes(c.bytes), c.shown) << c.shown;
}

}  // namespace
}  // namespace onebook::text
