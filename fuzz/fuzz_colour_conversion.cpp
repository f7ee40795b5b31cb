// The colour conversion of the toolbar's colour texts on arbitrary text:
// every text is a colour or the conversion error, names in any letter case,
// and every value turns into a colour or none without fault.
#include <cstdint>
#include <string>

#include "archive/entry_format.h"
#include "fuzz/fuzz_support.h"
#include "settings/colour_conversion.h"
#include "text/ascii.h"

namespace onebook::fuzzing {
namespace {

void CheckColourText(std::string_view text) {
  std::optional<settings::ColourValue> value = settings::ColourFromText(text);
  try {
    settings::ColourValue thrown_or_not = settings::StringToColor(text);
    FUZZ_CHECK(value && *value == thrown_or_not);
  } catch (const settings::ConversionError& error) {
    FUZZ_CHECK(!value);
    // what() is a C string: a zero byte in the text ends it there.
    std::string expected = "'" + std::string(text) + "' is not a valid integer value";
    FUZZ_CHECK(std::string(error.what()) == expected.substr(0, expected.find('\0')));
  }
  // Letter case never matters to a colour name.
  for (const settings::ColourName& name : settings::ColourNames())
    if (text::UpperCaseAscii(name.name) == text::UpperCaseAscii(text)) FUZZ_CHECK(value == name.value);
  if (value) {
    auto rgb = settings::ColourToRgb(*value, [](int index) {
      FUZZ_CHECK(index >= 0 && index <= 255);
      return settings::ClassicSystemColour(index);
    });
    if (*value == settings::kColourNone || *value == settings::kColourDefault) FUZZ_CHECK(!rgb);
  }
}

}  // namespace
}  // namespace onebook::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  onebook::fuzzing::CheckColourText(onebook::fuzzing::AsText(data, size));
  return 0;
}
