// The colour conversion of the toolbar's colour texts on arbitrary text:
// every text is a colour or the conversion error, names in any letter case,
// and every value turns into a colour or none without fault.
#include <cstdint>
#include <string>

#include "archive/entry_format.h"
#include "fuzz/fuzz_support.h"
#include "startup/colour_conversion.h"
#include "text/ascii.h"

namespace onebook::fuzzing {
namespace {

void CheckColourText(std::string_view text) {
  std::optional<startup::ColourValue> value = startup::ColourFromText(text);
  try {
    startup::ColourValue thrown_or_not = startup::StringToColor(text);
    FUZZ_CHECK(value && *value == thrown_or_not);
  } catch (const startup::ConversionError& error) {
    FUZZ_CHECK(!value);
    // what() is a C string: a zero byte in the text ends it there.
    std::string expected = "'" + std::string(text) + "' is not a valid integer value";
    FUZZ_CHECK(std::string(error.what()) == expected.substr(0, expected.find('\0')));
  }
  // Letter case never matters to a colour name.
  for (const startup::ColourName& name : startup::ColourNames())
    if (text::UpperCaseAscii(name.name) == text::UpperCaseAscii(text)) FUZZ_CHECK(value == name.value);
  if (value) {
    auto rgb = startup::ColourToRgb(*value, [](int index) {
      FUZZ_CHECK(index >= 0 && index <= 255);
      return startup::ClassicSystemColour(index);
    });
    if (*value == startup::kColourNone || *value == startup::kColourDefault) FUZZ_CHECK(!rgb);
  }
}

}  // namespace
}  // namespace onebook::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  onebook::fuzzing::CheckColourText(onebook::fuzzing::AsText(data, size));
  return 0;
}
