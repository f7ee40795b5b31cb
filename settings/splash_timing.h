// How long the splash window stays: the text of "XSEI.MRVC", whole seconds.
#pragma once

#include <cstdint>
#include <string_view>

namespace onebook::settings {

// The longest wait the splash timer can be given, in milliseconds (the
// main loop's timeouts count in 32 bits): about 49 days.
inline constexpr int64_t kMaxSplashMilliseconds = 0xFFFFFFFF;

// The splash timer's interval for a display-time text: decimal digits with
// an optional sign, blanks and line ends around them allowed (a text file
// written in an editor ends in a line break). The seconds times 1000, at
// least 1 millisecond: 0 and negative times close the splash at the first
// tick. Throws ConversionError for anything that is not such a number.
int64_t SplashMilliseconds(std::string_view display_time);

}  // namespace onebook::settings
