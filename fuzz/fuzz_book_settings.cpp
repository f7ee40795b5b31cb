// The settings reader and its value conversions on arbitrary text: the INI
// parser, the viewer's settings table, whole numbers (checked against the
// standard library's conversion) and the option string.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/entry_format.h"
#include "fuzz/fuzz_support.h"
#include "settings/book_settings.h"
#include "text/ascii.h"

namespace onebook::fuzzing {
namespace {

bool AllOf(std::string_view text, bool (*accept)(char)) {
  for (char c : text)
    if (!accept(c)) return false;
  return true;
}
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The same rules as ParseWholeNumber, with the arithmetic left to
// std::from_chars.
std::optional<int32_t> ReferenceWholeNumber(std::string_view text) {
  std::string_view hex;
  if (text.starts_with('$'))
    hex = text.substr(1);
  else if (text.size() >= 3 && (text.starts_with("0x") || text.starts_with("0X")))
    hex = text.substr(2);
  if (hex.data() != nullptr) {
    uint64_t value = 0;
    if (hex.empty() || !AllOf(hex, IsHexDigit)) return std::nullopt;
    auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (error != std::errc() || end != hex.data() + hex.size() || value > UINT32_MAX) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty() || !AllOf(text, IsDecimalDigit)) return std::nullopt;
  int64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

void CheckWholeNumber(std::string_view text) {
  std::optional<int32_t> parsed = settings::ParseWholeNumber(text);
  FUZZ_CHECK(parsed == ReferenceWholeNumber(text));
  // Whatever is a number reads back the same from its decimal form.
  if (parsed) FUZZ_CHECK(settings::ParseWholeNumber(std::to_string(*parsed)) == parsed);
}

// The first "[section]" line and the first "key=" line of the input, so
// that lookups of names the input really holds are exercised.
std::pair<std::string, std::string> SectionAndKeyOf(std::string_view input) {
  std::string section, key;
  size_t open = input.find('[');
  size_t close = input.find(']', open == std::string_view::npos ? 0 : open);
  if (open != std::string_view::npos && close != std::string_view::npos)
    section = text::TrimControlAndBlank(input.substr(open + 1, close - open - 1));
  size_t equals = input.find('=', close == std::string_view::npos ? 0 : close);
  if (equals != std::string_view::npos) {
    size_t line = input.find_last_of("\r\n", equals);
    size_t begin = line == std::string_view::npos ? 0 : line + 1;
    key = text::TrimControlAndBlank(input.substr(begin, equals - begin));
  }
  return {section, key};
}

}  // namespace
}  // namespace onebook::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace onebook;
  using namespace onebook::fuzzing;
  std::string_view input = AsText(data, size);

  // A text of more sections or keys than the limits is refused as a whole;
  // it must have at least as many lines.
  settings::BookSettings settings;
  try {
    settings = settings::ReadBookSettings(input);
  } catch (const settings::SettingsTooLargeError&) {
    size_t lines = 1 + static_cast<size_t>(std::count_if(input.begin(), input.end(), [](char c) { return c == '\n' || c == '\r'; }));
    FUZZ_CHECK(lines > std::min(settings::SettingsText::kMaxSections, settings::SettingsText::kMaxKeys));
    return 0;
  }
  FUZZ_CHECK(text::TrimControlAndBlank(settings.BookTitle) == settings.BookTitle);
  if (!settings.options.turns_pages)
    FUZZ_CHECK(settings.page_turning_interval == 0);
  int64_t period = settings::PageTurningMilliseconds(settings);
  FUZZ_CHECK(period == (settings.page_turning_interval > 0 ? int64_t{settings.page_turning_interval} * 1000 : 0));

  // Every row of the table holds the value the settings hold; numbers are
  // decimal that reads back.
  for (const settings::SettingRow& row : settings::SettingRows(settings)) {
    FUZZ_CHECK(row.value.size() <= std::max(input.size(), size_t{32}));
    if (row.key == "width") FUZZ_CHECK(settings::ParseWholeNumber(row.value) == settings.window_width);
    if (row.key == "interval")
      FUZZ_CHECK(settings::ParseWholeNumber(row.value) == settings.page_turning_interval);
  }

  settings::SettingsText text = settings::SettingsText::Parse(input);
  auto [section, key] = SectionAndKeyOf(input);
  std::optional<std::string_view> value = text.Find(section, key);
  if (value) {
    FUZZ_CHECK(value->size() <= settings::SettingsText::kMaxLineLength);
    FUZZ_CHECK(input.find(*value) != std::string_view::npos);
    FUZZ_CHECK(text.ReadText(section, key, "default") == *value);
    FUZZ_CHECK(text.ReadWholeNumber(section, key, 7) == settings::ParseWholeNumber(*value).value_or(7));
  }

  CheckWholeNumber(input);
  if (value) CheckWholeNumber(*value);
  settings::BookOptions options = settings::DecodeOptionString(input);
  FUZZ_CHECK(options.given == !input.empty());
  for (size_t button = 0; button < settings::kOptionButtonCount; ++button)
    FUZZ_CHECK(options.shows_button[button] == (button < input.size() && input[button] == '1'));
  return 0;
}
