#include "sources/generated_settings.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "settings/book_settings.h"
#include "sources/source_book.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

// The sections the generated keys go into, in the order they are written.
constexpr std::string_view kGeneratedSections[] = {settings::kSettingsSection, "cEve", "cInfo", "PFiles"};

struct GeneratedKey {
  std::string_view section;
  std::string_view key;
  std::string value;
};

bool IsControlCharacter(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool HoldsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControlCharacter);
}

std::string WithBlanksForControlCharacters(std::string text) {
  std::replace_if(text.begin(), text.end(), IsControlCharacter, ' ');
  return text;
}

}  // namespace

std::string UsableBookOptions() {
  // Positions 1-10 "1": every button; 20 "0": Back and Next through the
  // history; 29 "2": sizeable; 30 "0": centred at the settings' size; 31-33
  // "1": minimise, maximise and the window menu. The rest "0".
  return "1111111111000000000000000000201110";
}

std::string WithCrLfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string SettingsText(const GeneratedSettings& settings, std::string_view book_ini) {
  if (HoldsControlCharacter(settings.home))
    throw SourceError("the home page \"" + settings.home +
                      "\" holds a control character, which the book's settings cannot hold");
  std::vector<GeneratedKey> keys = {{settings::kSettingsSection, "DATA", UsableBookOptions()}};
  if (!settings.home.empty()) keys.push_back({settings::kSettingsSection, "home", settings.home});
  keys.push_back({settings::kLinkCommandsSetting.section, settings::kLinkCommandsSetting.key,
                  settings.link_commands ? "1" : "0"});
  keys.push_back({"cEve", "width", std::to_string(settings.width)});
  keys.push_back({"cEve", "height", std::to_string(settings.height)});
  std::string title(text::TrimControlAndBlank(WithBlanksForControlCharacters(settings.title)));
  if (!title.empty()) keys.push_back({"cInfo", "title", std::move(title)});
  if (settings.has_contents) {
    keys.push_back({"PFiles", "UseTOC", "1"});
    keys.push_back({"PFiles", "UseTOCauto", "1"});
  }

  // What the author's file sets stays as the author wrote it.
  settings::SettingsText own = settings::SettingsText::Parse(book_ini);
  std::erase_if(keys, [&](const GeneratedKey& key) { return own.Find(key.section, key.key).has_value(); });
  auto lines_of = [&](std::string_view section) {
    std::string lines;
    for (GeneratedKey& key : keys) {
      if (key.section != section || key.key.empty()) continue;
      lines += std::string(key.key) + "=" + key.value + "\r\n";
      key.key = {};  // written
    }
    return lines;
  };

  std::string text;
  std::vector<std::string> own_lines;
  text::SplitString(WithCrLfLineEnds(book_ini), "\r\n", own_lines, /*keep_empty=*/true);
  for (const std::string& line : own_lines) {
    text += line + "\r\n";
    // The viewer reads no more of a line than its first kMaxLineLength bytes.
    std::string_view as_read = std::string_view(line).substr(0, settings::SettingsText::kMaxLineLength);
    if (std::optional<std::string_view> section = settings::SectionNameOf(as_read)) {
      for (std::string_view generated : kGeneratedSections)
        if (text::EqualIgnoringAsciiCase(*section, generated)) text += lines_of(generated);
    }
  }
  for (std::string_view section : kGeneratedSections) {
    std::string lines = lines_of(section);
    if (!lines.empty()) text += "[" + std::string(section) + "]\r\n" + lines;
  }
  return text;
}

}  // namespace onebook::sources
