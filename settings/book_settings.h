// The book's settings: the INI text of the internal entry "XSE1.MRVC", read
// once at start and only read afterwards. Nothing here touches the display;
// the window code applies the values it finds in BookSettings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings/book_options.h"

namespace onebook::settings {

// ---------------------------------------------------------------------------
// Settings text: sections of keys, as the viewer sees them.

class SettingsTooLargeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

//
// The text is split into lines at CR LF, at a lone LF and at a lone CR. Books
// from our builder always use CR LF; accepting the other two as well means a
// book whose settings were edited by hand on another system still reads as
// its author sees it in an editor, and CR LF text reads exactly as before.
// Each line keeps at most its first kMaxLineLength bytes. Section names and
// keys compare with ASCII letters folded; the first section of a name, and
// the first key of a name within it, are the ones consulted.
class SettingsText {
 public:
  static constexpr std::size_t kMaxLineLength = 4096;
  // The viewer reads about forty keys in seven sections; a text holding
  // more than these, each kept with its own copy, can only be meant to
  // exhaust the machine, and is refused before it can.
  static constexpr std::size_t kMaxSections = 1000;
  static constexpr std::size_t kMaxKeys = 10000;

  SettingsText() = default;
  // Throws SettingsTooLargeError for a text with more than kMaxSections
  // sections or kMaxKeys keys (repeated ones, never consulted, not counted).
  static SettingsText Parse(std::string_view text);

  // The value as stored (trimmed), or nothing when the section or key is
  // missing. A key written with nothing after "=" gives an empty value.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

  // Typed reads; a missing key gives the default.
  std::string ReadText(std::string_view section, std::string_view key,
                       std::string_view default_text) const;
  // A value that is not a whole number (see ParseWholeNumber) also gives
  // the default.
  int32_t ReadWholeNumber(std::string_view section, std::string_view key,
                          int32_t default_number) const;
  // A whole number; anything but 0 is yes.
  bool ReadYesNo(std::string_view section, std::string_view key, bool default_flag) const;

 private:
  using Keys = std::map<std::string, std::string>;  // upper-cased key -> value
  std::map<std::string, Keys> sections_;            // upper-cased name -> keys
};

// The section a line opens: for a line that, trimmed, starts with "[" and
// ends with "]", what stands between them, trimmed; nothing for any other
// line. SettingsText reads only the first kMaxLineLength bytes of a line, so
// whoever follows it cuts the line there first.
std::optional<std::string_view> SectionNameOf(std::string_view line);

// A value's text as a signed 32-bit whole number, or nothing:
//   decimal     [+|-]digits, within -2147483648..2147483647;
//   hexadecimal "$" followed by hex digits, or "0x"/"0X" followed by at least
//               one hex digit; no sign. Up to 32 bits are taken as the bit
//               pattern of the number, so $FFFFFFFF is -1 and $80000000 is
//               -2147483648, as the window class library reads them; more
//               than 32 bits is not a number.
// Blanks are not skipped: setting values arrive already trimmed.
std::optional<int32_t> ParseWholeNumber(std::string_view text);

// ---------------------------------------------------------------------------
// The section of the option string and the home page.
inline constexpr std::string_view kSettingsSection = "cSettings";

// A key of the settings, by the section that holds it.
struct SettingKey {
  std::string_view section;
  std::string_view key;
};

// Whether the book's pages may command the viewer through "#DO#" links
// (yes/no, default yes). Books built from a folder have always run their
// commands and still do; books made from an EPUB or an HTML Help project,
// whose pages nobody wrote for this viewer, are written with it off unless
// the book.ini beside the source turns it on.
inline constexpr SettingKey kLinkCommandsSetting = {kSettingsSection, "linkCommands"};

// ---------------------------------------------------------------------------
// Everything the viewer keeps from the settings. The member initialisers are
// the defaults a missing key gives.
struct BookSettings {
  static constexpr std::size_t kButtonCaptionCount = 10;
  static constexpr std::size_t kSearchTextCount = 5;

  std::string OptionString;        // cSettings DATA, as stored
  BookOptions options;             // OptionString decoded
  std::string HomePage;            // cSettings home
  bool link_commands = true;       // cSettings linkCommands (kLinkCommandsSetting)
  int32_t page_turning_interval = 0;  // cNav interval, seconds; read only
                                      // when option 27 is "1", else 0
  std::string StartMessage;        // cEve start
  std::string CloseMessage;        // cEve close
  int32_t window_width = 640;      // cEve width, frame included
  int32_t window_height = 480;     // cEve height, frame included
  bool BookmarkEnabled = false;    // cEve bookmark
  std::string BookTitle = "MORVEL eBook";  // cInfo title, trimmed
  std::string BookNumber;          // cInfo enumber
  std::string author;              // cInfo ...
  std::string email;
  std::string web;
  std::string about;
  std::string logoURL;             // cTool ...
  std::string bgColor;             // colour text, converted where used
  std::string txColor;
  int32_t buttonheight = 45;
  int32_t buttonwidth = 48;
  // cTool BL1..BL10: captions of Back, Next, Reload, Home, Stop, Search,
  // Print, About, Exit and Content, in that order.
  std::array<std::string, kButtonCaptionCount> button_captions;
  // search 1..5: the search panel's Label4, Button2, Label1, Label2 and the
  // close button's hint.
  std::array<std::string, kSearchTextCount> search_texts = {
      "Search current page:", "Search this page", "Search all pages for:",
      "Search results:", "Close"};
  bool UseTOCauto = false;         // PFiles UseTOCauto
  bool UseTOC = false;             // PFiles UseTOC
};

// Reads the settings entry's inflated bytes; an empty text gives every
// default. Throws SettingsTooLargeError (see SettingsText::Parse).
BookSettings ReadBookSettings(std::string_view entry_bytes);

// The page-turning timer's period: the interval in milliseconds, or 0 (the
// timer never ticks) when the interval is 0 or negative. 64 bits, because
// seconds times 1000 overflows 32 bits above 2147483 seconds.
int64_t PageTurningMilliseconds(const BookSettings& settings);

// ---------------------------------------------------------------------------
// Every setting of the viewer's table, in the order the viewer reads them,
// with the value as held: text as is, whole numbers in decimal, yes/no as
// "1" or "0". BL1..BL10 and search 1..5 are rows of their own.
struct SettingRow {
  std::string section;
  std::string key;
  std::string value;
};
std::vector<SettingRow> SettingRows(const BookSettings& settings);

}  // namespace onebook::settings
