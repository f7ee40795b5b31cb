// The byte layout of one archive entry, as the viewer reads and the book
// writer writes it:
//
//   start marker "#1!#" | name | 0xB6 | zlib stream | end marker "!2!#" | name
//
// Entries follow each other with nothing in between, and nothing records
// where the archive begins: readers find entries by searching for markers.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace onebook::archive {

// Defined in marker_text.cpp. Code that builds search keys reads them
// through these declarations so that the compiler cannot fold the four
// bytes into instructions: the viewer's executable must hold the start
// marker exactly once, and the end marker never before a byte that can
// begin a name.
extern const char kStartMarkerText[];
extern const char kEndMarkerText[];

inline constexpr size_t kMarkerLength = 4;
inline constexpr char kNameTerminator = static_cast<char>(0xB6);

// The markers, read from their single stored copies.
inline std::string_view StartMarker() { return {kStartMarkerText, kMarkerLength}; }
inline std::string_view EndMarker() { return {kEndMarkerText, kMarkerLength}; }

// Whether a stored name can begin with `byte`: names are never empty, never
// begin with a byte of 0x20 or less (the entry scan trims those), never hold
// 0xB6 and never hold a lower-case ASCII letter.
inline bool CanBeginEntryName(char byte) {
  auto value = static_cast<unsigned char>(byte);
  return value > 0x20 && byte != kNameTerminator && !(byte >= 'a' && byte <= 'z');
}

// What stands before an entry's payload (start marker, name, 0xB6) and
// after it (end marker, name).
std::string EntryHead(std::string_view name);
std::string EntryTail(std::string_view name);

// The name's extension: from its last "." to its end, provided no "\" or
// ":" follows that "."; empty when there is none.
std::string_view EntryExtension(std::string_view name);

// Whether `name` is a web page's, shown by the web view as a document: its
// extension, ASCII letters in any case, is ".HTM", ".HTML", ".XHTML" or
// ".XHT". The one rule for telling pages from other files, wherever the
// viewer and the builder do: the search, the words around a hit, the link
// report.
bool IsWebPageName(std::string_view name);

// Internal entries carry viewer data and never reach the disk.
inline constexpr std::string_view kInternalExtension = ".MRVC";
inline bool IsInternalEntry(std::string_view name) {
  return EntryExtension(name) == kInternalExtension;
}

// Names of the internal entries the viewer reads.
inline constexpr std::string_view kSettingsEntry = "XSE1.MRVC";
inline constexpr std::string_view kSplashTimeEntry = "XSEI.MRVC";
inline constexpr std::string_view kSplashPictureEntry = "XSE0.MRVC";
inline constexpr std::string_view kContentsEntry = "XTOC.MRVC";
inline constexpr std::string_view kLogoEntry = "LOGO.MRVC";
// The toolbar buttons' pictures, in the buttons' numbering order: Back,
// Next, Reload, Home, Stop, Search, Print, About, Exit, Content.
inline constexpr std::array<std::string_view, 10> kButtonPictureEntries = {
    "B1.MRVC", "B2.MRVC", "B3.MRVC", "B4.MRVC", "B5.MRVC",
    "B6.MRVC", "B7.MRVC", "B8.MRVC", "B9.MRVC", "B10.MRVC"};
// Written by onebook build after every other entry; see search/search_index.h.
inline constexpr std::string_view kSearchIndexEntry = "XIDX.MRVC";

}  // namespace onebook::archive
