#include "settings/splash_timing.h"

#include <algorithm>

#include "archive/entry_format.h"
#include "settings/book_settings.h"
#include "settings/colour_conversion.h"
#include "text/ascii.h"

namespace onebook::settings {

int64_t SplashMilliseconds(std::string_view display_time) {
  std::string_view digits = text::TrimControlAndBlank(display_time);
  // Only decimal: the hexadecimal forms of the settings' numbers are not
  // display times.
  const bool hexadecimal = digits.starts_with('$') || digits.starts_with("0x") || digits.starts_with("0X");
  std::optional<int32_t> seconds = hexadecimal ? std::nullopt : ParseWholeNumber(digits);
  if (!seconds) throw ConversionError(digits);
  return std::clamp<int64_t>(int64_t{*seconds} * 1000, 1, kMaxSplashMilliseconds);
}

}  // namespace onebook::settings
