/*
 * Turns the INI text of a book's settings entry into a BookSettings value, and turns that value
 * back into rows for listing. SettingsText::Parse copies the sections and keys into maps with
 * upper-cased names, so the input bytes are not needed afterwards. ReadBookSettings then queries
 * those maps through typed reads that fall back to a default, and ParseWholeNumber supplies the
 * numbers behind the numeric and yes/no reads. The option string has to be decoded before the
 * page-turning interval is considered. SettingRows works from the finished value, so it shows what
 * is in effect rather than what the text said.
 */
#include "settings/book_settings.h"

#include "archive/entry_format.h"
#include "text/ascii.h"

namespace onebook::settings {

using text::TrimControlAndBlank;
using text::UpperCaseAscii;

// ---------------------------------------------------------------------------
// Settings text

namespace {

// Splits off the first line of `rest` and advances `rest` past its line end
// (CR LF, LF or CR; see the header for why all three).
std::string_view TakeLine(std::string_view& rest) {
  const size_t end = rest.find_first_of("\r\n");
  // The last line may have no line end; emptying rest here is what ends the loop in Parse.
  if (end == std::string_view::npos) {
    std::string_view line = rest;
    rest = {};
    return line;
  }
  std::string_view line = rest.substr(0, end);
  size_t break_length = 1;
  // For "a\r\nb" end is 1 and both break bytes go, leaving "b". The size test comes first so that
  // a CR at the very end of the text does not read past it.
  if (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') break_length = 2;
  rest.remove_prefix(end + break_length);
  return line;
}

}  // namespace

std::optional<std::string_view> SectionNameOf(std::string_view line) {
  std::string_view trimmed = text::TrimControlAndBlank(line);
  // The size test guards front() and back() on an empty line, and stops a lone "[" or "]" before
  // the length size() - 2 would wrap around.
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
  // "[]" gives an empty name, which still counts as a section, unlike the nullopt of an ordinary
  // line. The result is a view into the caller's line.
  return text::TrimControlAndBlank(trimmed.substr(1, trimmed.size() - 2));
}

SettingsText SettingsText::Parse(std::string_view text) {
  SettingsText result;
  // Counts the keys of all sections together, so kMaxKeys limits the whole text and not one
  // section.
  std::size_t keys = 0;
  // Null until the first section line, and again inside a repeated section:
  // keys there are never consulted.
  Keys* current = nullptr;
  std::string_view rest = text::TrimControlAndBlank(text);
  while (!rest.empty()) {
    std::string_view line = TakeLine(rest);
    // The cut comes before the trim, so leading blanks use up part of the limit. The tail of a
    // long line is lost, not read as a new line, because TakeLine has already moved past it.
    line = text::TrimControlAndBlank(line.substr(0, kMaxLineLength));
    // A semicolon starts a comment only at the front of a line; further along it is part of the
    // value.
    if (line.empty() || line.front() == ';') continue;

    // Tested before the search for "=", so "[a=b]" opens a section and is not taken for a key.
    if (std::optional<std::string_view> section_name = SectionNameOf(line)) {
      auto name = text::UpperCaseAscii(*section_name);
      // At the limit a name already present still passes, because it adds nothing; a new one is
      // refused before it is inserted.
      if (result.sections_.size() == kMaxSections && !result.sections_.contains(name))
        throw SettingsTooLargeError("The settings hold more than " + std::to_string(kMaxSections) +
                                    " sections.");
      // A map's elements stay where they are when others are inserted, so current remains valid
      // while the section is being filled.
      auto [section, inserted] = result.sections_.try_emplace(std::move(name));
      current = inserted ? &section->second : nullptr;
      continue;
    }

    // The first "=" is the separator: "web=a?b=c" gives the key WEB and the value "a?b=c". A line
    // without one is dropped.
    const size_t equals = line.find('=');
    if (current == nullptr || equals == std::string_view::npos) continue;
    // The first occurrence of a key is the one kept; repeats cost nothing.
    auto key = text::UpperCaseAscii(text::TrimControlAndBlank(line.substr(0, equals)));
    // This test has to precede the limit check, otherwise a repeated key would be refused in a
    // text that holds exactly kMaxKeys keys.
    if (current->contains(key)) continue;
    if (keys == kMaxKeys)
      throw SettingsTooLargeError("The settings hold more than " + std::to_string(kMaxKeys) + " keys.");
    ++keys;
    current->emplace(std::move(key), text::TrimControlAndBlank(line.substr(equals + 1)));
  }
  return result;
}

std::optional<std::string_view> SettingsText::Find(std::string_view section,
                                                   std::string_view key) const {
  // Names must be folded here just as Parse folds them, or nothing would match.
  auto found_section = sections_.find(text::UpperCaseAscii(section));
  if (found_section == sections_.end()) return std::nullopt;
  auto found_key = found_section->second.find(text::UpperCaseAscii(key));
  if (found_key == found_section->second.end()) return std::nullopt;
  // The view points into sections_, so it must not outlive this object.
  return std::string_view(found_key->second);
}

std::string SettingsText::ReadText(std::string_view section, std::string_view key,
                                   std::string_view default_text) const {
  // The default stands in only for a missing key; "title=" yields an empty text, not the default
  // title.
  return std::string(Find(section, key).value_or(default_text));
}

int32_t SettingsText::ReadWholeNumber(std::string_view section, std::string_view key,
                                      int32_t default_number) const {
  auto value = Find(section, key);
  if (!value) return default_number;
  // "width=640px" and "width=" both end up here without a number and give the default, just as a
  // missing key does.
  return ParseWholeNumber(*value).value_or(default_number);
}

bool SettingsText::ReadYesNo(std::string_view section, std::string_view key,
                             bool default_flag) const {
  // "-1" and "$10" are yes, while words such as "yes" or "true" are not numbers and leave the
  // default in place.
  return ReadWholeNumber(section, key, default_flag ? 1 : 0) != 0;
}

// ---------------------------------------------------------------------------
// Whole numbers

namespace {


// Hex digits only, at least one; the value must fit in 32 bits and is then
// taken as a bit pattern.
std::optional<int32_t> ParseHexDigits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    const int digit = text::HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    // Checking after each digit keeps value below 2^32 before the next multiplication, so the
    // 64-bit accumulator cannot overflow. Leading zeros do no harm.
    if (value > UINT32_MAX) return std::nullopt;
  }
  // $FFFFFFFF arrives as 4294967295 and becomes -1.
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::optional<int32_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Rejects a sign with no digits after it as well as an empty text.
  if (text.empty()) return std::nullopt;
  // The magnitude may reach 2^31 only for a negative number; checking after
  // every digit keeps long runs of digits from overflowing the accumulator.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return std::nullopt;
  }
  // Negated while still 64 bits wide: the magnitude 2147483648 of the lowest number does not fit a
  // positive int32_t.
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

std::optional<int32_t> ParseWholeNumber(std::string_view text) {
  // The prefix must be the very first character. "-$10" and "-0x10" go on to ParseDecimal, which
  // stops at the "$" or the "x" and gives nothing.
  if (text.starts_with('$')) return ParseHexDigits(text.substr(1));
  // "0x" alone is two characters and falls through to decimal, which
  // rejects it.
  if (text.size() >= 3 && (text.starts_with("0x") || text.starts_with("0X")))
    return ParseHexDigits(text.substr(2));
  return ParseDecimal(text);
}

// ---------------------------------------------------------------------------
// The viewer's settings

namespace {

// Section and key spellings, shared by the reader and the row listing so the
// two cannot drift apart.
constexpr std::string_view kNavigationSection = "cNav";
constexpr std::string_view kEventsSection = "cEve";
constexpr std::string_view kInfoSection = "cInfo";
constexpr std::string_view kToolbarSection = "cTool";
constexpr std::string_view kSearchSection = "search";
constexpr std::string_view kFilesSection = "PFiles";

// Position links key to member: BL1 fills button_captions[0] and BL10 fills button_captions[9].
// Both arrays take their size from the same constant, which keeps the loops below in range.
constexpr std::array<std::string_view, BookSettings::kButtonCaptionCount> kButtonCaptionKeys = {
    "BL1", "BL2", "BL3", "BL4", "BL5", "BL6", "BL7", "BL8", "BL9", "BL10"};
constexpr std::array<std::string_view, BookSettings::kSearchTextCount> kSearchTextKeys = {
    "1", "2", "3", "4", "5"};

}  // namespace

// Each read passes the member's present value as its default, so the initialisers in BookSettings
// are the one place where defaults are set. The texts are copied out, since the parsed settings
// end with this function.
BookSettings ReadBookSettings(std::string_view entry_bytes) {
  const SettingsText text = SettingsText::Parse(entry_bytes);
  BookSettings s;  // starts out holding every default
  // In the order the viewer reads them; the interval depends on DATA.
  s.OptionString = text.ReadText(kSettingsSection, "DATA", s.OptionString);
  // Must follow the DATA read and precede the turns_pages test below.
  s.options = DecodeOptionString(s.OptionString);
  s.HomePage = text.ReadText(kSettingsSection, "home", s.HomePage);
  s.link_commands =
      text.ReadYesNo(kLinkCommandsSetting.section, kLinkCommandsSetting.key, s.link_commands);
  // With turns_pages off, "interval=30" in the text is ignored and the interval keeps its default
  // of 0, for which PageTurningMilliseconds returns 0.
  if (s.options.turns_pages)
    s.page_turning_interval =
        text.ReadWholeNumber(kNavigationSection, "interval", s.page_turning_interval);
  s.StartMessage = text.ReadText(kEventsSection, "start", s.StartMessage);
  s.CloseMessage = text.ReadText(kEventsSection, "close", s.CloseMessage);
  s.window_width = text.ReadWholeNumber(kEventsSection, "width", s.window_width);
  s.window_height = text.ReadWholeNumber(kEventsSection, "height", s.window_height);
  s.BookmarkEnabled = text.ReadYesNo(kEventsSection, "bookmark", s.BookmarkEnabled);
  s.BookTitle = text.ReadText(kInfoSection, "title", s.BookTitle);
  s.BookNumber = text.ReadText(kInfoSection, "enumber", s.BookNumber);
  s.author = text.ReadText(kInfoSection, "author", s.author);
  s.email = text.ReadText(kInfoSection, "email", s.email);
  s.web = text.ReadText(kInfoSection, "web", s.web);
  s.about = text.ReadText(kInfoSection, "about", s.about);
  s.logoURL = text.ReadText(kToolbarSection, "logoURL", s.logoURL);
  s.bgColor = text.ReadText(kToolbarSection, "bgColor", s.bgColor);
  s.txColor = text.ReadText(kToolbarSection, "txColor", s.txColor);
  s.buttonheight = text.ReadWholeNumber(kToolbarSection, "buttonheight", s.buttonheight);
  s.buttonwidth = text.ReadWholeNumber(kToolbarSection, "buttonwidth", s.buttonwidth);
  for (size_t i = 0; i < kButtonCaptionKeys.size(); ++i)
    s.button_captions[i] = text.ReadText(kToolbarSection, kButtonCaptionKeys[i], s.button_captions[i]);
  for (size_t i = 0; i < kSearchTextKeys.size(); ++i)
    s.search_texts[i] = text.ReadText(kSearchSection, kSearchTextKeys[i], s.search_texts[i]);
  s.UseTOCauto = text.ReadYesNo(kFilesSection, "UseTOCauto", s.UseTOCauto);
  s.UseTOC = text.ReadYesNo(kFilesSection, "UseTOC", s.UseTOC);
  // The title names the registry section of the bookmark, so stray blanks
  // or control bytes around it must not make a second section.
  s.BookTitle = std::string(text::TrimControlAndBlank(s.BookTitle));
  return s;
}

int64_t PageTurningMilliseconds(const BookSettings& settings) {
  if (settings.page_turning_interval <= 0) return 0;
  // The interval is widened before the multiplication; 3000000 seconds give 3000000000, which 32
  // signed bits cannot hold.
  return int64_t{settings.page_turning_interval} * 1000;
}

// The order is kept in step with ReadBookSettings by hand, so a new setting has to be added at the
// same place in both.
std::vector<SettingRow> SettingRows(const BookSettings& s) {
  std::vector<SettingRow> rows;
  auto text = [&rows](std::string_view section, std::string_view key, const std::string& value) {
    rows.push_back({std::string(section), std::string(key), value});
  };
  auto number = [&text](std::string_view section, std::string_view key, int32_t value) {
    // Numbers lose their original spelling: a width written as "$280" is listed as "640".
    text(section, key, std::to_string(value));
  };
  auto flag = [&text](std::string_view section, std::string_view key, bool value) {
    // Likewise a flag written as "5" is listed as "1".
    text(section, key, value ? "1" : "0");
  };
  text(kSettingsSection, "DATA", s.OptionString);
  text(kSettingsSection, "home", s.HomePage);
  flag(kLinkCommandsSetting.section, kLinkCommandsSetting.key, s.link_commands);
  // Listed even when page turning is off; it then shows 0, whatever the text holds.
  number(kNavigationSection, "interval", s.page_turning_interval);
  text(kEventsSection, "start", s.StartMessage);
  text(kEventsSection, "close", s.CloseMessage);
  number(kEventsSection, "width", s.window_width);
  number(kEventsSection, "height", s.window_height);
  flag(kEventsSection, "bookmark", s.BookmarkEnabled);
  text(kInfoSection, "title", s.BookTitle);
  text(kInfoSection, "enumber", s.BookNumber);
  text(kInfoSection, "author", s.author);
  text(kInfoSection, "email", s.email);
  text(kInfoSection, "web", s.web);
  text(kInfoSection, "about", s.about);
  text(kToolbarSection, "logoURL", s.logoURL);
  text(kToolbarSection, "bgColor", s.bgColor);
  text(kToolbarSection, "txColor", s.txColor);
  number(kToolbarSection, "buttonheight", s.buttonheight);
  number(kToolbarSection, "buttonwidth", s.buttonwidth);
  for (size_t i = 0; i < kButtonCaptionKeys.size(); ++i)
    text(kToolbarSection, kButtonCaptionKeys[i], s.button_captions[i]);
  for (size_t i = 0; i < kSearchTextKeys.size(); ++i)
    text(kSearchSection, kSearchTextKeys[i], s.search_texts[i]);
  flag(kFilesSection, "UseTOCauto", s.UseTOCauto);
  flag(kFilesSection, "UseTOC", s.UseTOC);
  return rows;
}

}  // namespace onebook::settings
