// The settings text of a book made from a project or an EPUB: what the
// source says (title, home page, window size), the options of a usable
// book, and, key by key over them, the author's own book.ini.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace onebook::sources {

struct GeneratedSettings {
  // A window large enough for the contents panel beside a page.
  static constexpr int32_t kDefaultWidth = 1024;
  static constexpr int32_t kDefaultHeight = 768;

  std::string title;  // empty: none written; control characters become blanks
  std::string home;   // empty: none written; a control character is refused
  int32_t width = kDefaultWidth;
  int32_t height = kDefaultHeight;
  bool has_contents = false;  // load the contents tree and show its panel
  // Whether the pages' "#DO#" links may command the viewer. Off: the pages
  // of an EPUB or a help project were written for another reader, and a
  // script among them could otherwise launch programs as the book opens.
  bool link_commands = false;
};

// The option string of a usable book: every toolbar button, Back and Next
// through the browsing history, pages served from memory, and a sizeable
// window of the settings' size, centred.
std::string UsableBookOptions();

// The settings text, lines ended by CR LF:
//   [cSettings] DATA, home, linkCommands   [cEve] width, height
//   [cInfo] title   [PFiles] UseTOC, UseTOCauto
// Every key that `book_ini` sets (sections and keys compared as the viewer
// compares them) is left to it: the generated keys that remain go into the
// first section of their name in `book_ini`, or into a section of their
// own after it.
//
// No generated value holds a control character: a line break in one would
// end its line and turn the rest of a file name into settings of its own
// (a start message, a logo address). A home page named with one is refused
// with a SourceError naming it; a title is prose, and reads the same with
// blanks in their place.
std::string SettingsText(const GeneratedSettings& settings, std::string_view book_ini);

// Text with every line ended by CR LF, whatever the source used, as the
// settings entry holds it.
std::string WithCrLfLineEnds(std::string_view text);

}  // namespace onebook::sources
