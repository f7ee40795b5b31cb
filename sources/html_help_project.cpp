#include "sources/html_help_project.h"

#include "sources/generated_settings.h"
#include "settings/book_settings.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

std::string Slashed(std::string_view path) { return text::ReplaceAll(text::TrimControlAndBlank(path), "\\", "/"); }

// The fields of a window definition: separated by commas outside quotes
// and brackets, quotes removed.
std::vector<std::string> WindowFields(std::string_view definition) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  int brackets = 0;
  for (char c : definition) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '[') {
      ++brackets;
      fields.back() += c;
    } else if (!quoted && c == ']') {
      brackets = brackets > 0 ? brackets - 1 : 0;
      fields.back() += c;
    } else if (!quoted && brackets == 0 && c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  for (std::string& field : fields) field = std::string(text::TrimControlAndBlank(field));
  return fields;
}

// Field positions in a window definition.
enum WindowField : size_t {
  kCaption = 0,
  kContentsFile = 1,
  kIndexFile = 2,
  kDefaultTopic = 3,
  kHome = 4,
  kPosition = 12,
};

// The largest window side taken from a project: anything larger is a
// mistake, not a window.
constexpr int32_t kLargestSide = 16384;

HtmlHelpWindow ParseWindow(std::string_view name, std::string_view definition) {
  std::vector<std::string> fields = WindowFields(definition);
  fields.resize(std::max<size_t>(fields.size(), kPosition + 1));
  HtmlHelpWindow window{std::string(name), fields[kCaption], Slashed(fields[kContentsFile]),
                        Slashed(fields[kIndexFile]), Slashed(fields[kDefaultTopic]), Slashed(fields[kHome])};
  std::string_view position = fields[kPosition];
  if (position.size() > 2 && position.front() == '[' && position.back() == ']') {
    std::vector<std::string> corners;
    text::SplitString(position.substr(1, position.size() - 2), ",", corners, /*keep_empty=*/true);
    if (corners.size() == 4) {
      std::optional<int32_t> edge[4];
      for (size_t i = 0; i < 4; ++i) edge[i] = settings::ParseWholeNumber(text::TrimControlAndBlank(corners[i]));
      if (edge[0] && edge[1] && edge[2] && edge[3]) {
        int64_t width = int64_t{*edge[2]} - *edge[0];
        int64_t height = int64_t{*edge[3]} - *edge[1];
        if (width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide) {
          window.width = static_cast<int32_t>(width);
          window.height = static_cast<int32_t>(height);
        }
      }
    }
  }
  return window;
}

}  // namespace

const HtmlHelpWindow* HtmlHelpProject::MainWindow() const {
  for (const HtmlHelpWindow& window : windows)
    if (text::EqualIgnoringAsciiCase(window.name, default_window)) return &window;
  return windows.empty() ? nullptr : &windows.front();
}

HtmlHelpProject ParseHtmlHelpProject(std::string_view project_text) {
  HtmlHelpProject project;
  std::vector<std::string> lines;
  text::SplitString(WithCrLfLineEnds(project_text), "\r\n", lines, /*keep_empty=*/false);
  std::string section;
  for (const std::string& raw_line : lines) {
    std::string_view line = text::TrimControlAndBlank(raw_line);
    if (line.empty() || line.front() == ';') continue;
    if (std::optional<std::string_view> name = settings::SectionNameOf(line)) {
      section = text::UpperCaseAscii(*name);
      continue;
    }
    if (section == "FILES") {
      project.files.push_back(Slashed(line));
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = text::TrimControlAndBlank(line.substr(0, equals));
    std::string_view value = text::TrimControlAndBlank(line.substr(equals + 1));
    if (section == "WINDOWS") {
      project.windows.push_back(ParseWindow(key, value));
    } else if (section == "OPTIONS") {
      auto is = [&](std::string_view name) { return text::EqualIgnoringAsciiCase(key, name); };
      if (is("Title")) project.title = value;
      else if (is("Default topic")) project.default_topic = Slashed(value);
      else if (is("Contents file")) project.contents_file = Slashed(value);
      else if (is("Index file")) project.index_file = Slashed(value);
      else if (is("Default Window")) project.default_window = value;
      else if (is("Language")) {
        std::string_view number = value.substr(0, value.find_first_of(" \t"));
        project.language = static_cast<uint32_t>(settings::ParseWholeNumber(number).value_or(0));
      }
    }
  }
  return project;
}

std::string_view CodePageOfLanguage(uint32_t lcid) {
  uint32_t language = lcid & 0x3FF;
  uint32_t variant = lcid >> 10;
  switch (language) {
    case 0x04:  // Chinese: simplified for the PRC and Singapore
      return variant == 0x02 || variant == 0x04 ? "CP936" : "CP950";
    case 0x11: return "CP932";  // Japanese
    case 0x12: return "CP949";  // Korean
    case 0x1E: return "CP874";  // Thai
    case 0x2A: return "CP1258";  // Vietnamese
    case 0x08: return "CP1253";  // Greek
    case 0x0D: return "CP1255";  // Hebrew
    case 0x01: case 0x20: case 0x29:  // Arabic, Urdu, Farsi
      return "CP1256";
    case 0x25: case 0x26: case 0x27:  // Estonian, Latvian, Lithuanian
      return "CP1257";
    case 0x1F: return "CP1254";  // Turkish
    case 0x2C: case 0x43:  // Azeri, Uzbek: Latin or Cyrillic
      return variant == 0x02 ? "CP1251" : "CP1254";
    case 0x1A:  // Croatian, Serbian and Bosnian: Latin or Cyrillic
      switch (variant) {
        case 0x03: case 0x07: case 0x08: case 0x0A: case 0x0C: return "CP1251";
        default: return "CP1250";
      }
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F:  // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian
    case 0x3F: case 0x40: case 0x44: case 0x50:             // Kazakh, Kyrgyz, Tatar, Mongolian
      return "CP1251";
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x1C: case 0x24:
      // Czech, Hungarian, Polish, Romanian, Slovak, Albanian, Slovenian
      return "CP1250";
    default: return "CP1252";
  }
}

}  // namespace onebook::sources
