// The byte layout of one archive entry, as the viewer reads and the book
// writer writes it:
//
//   start marker "#1!#" | name | 0xB6 | zlib stream | end marker "!2!#" | name
//
// Entries follow each other with nothing in between, and nothing records
// where the archive begins: readers find entries by searching for markers.
//
// Names holding 0xB6. That byte ends a name, yet it stands in the UTF-8 of
// many letters (the second byte of "ö", "ж", "¶", "Ķ"). Such a name is
// stored with every 0xB6 written as the three bytes "%b6", and read back so
// by every reader here: the scan reports the name with its 0xB6 bytes, and
// a lookup of the name writes them "%b6" before it searches. The small "b"
// keeps the form apart from every other name: ASCII letters are stored in
// upper case only, so no name the writer takes holds "%b6" as text, and a
// viewer that knows nothing of the form, whose lookup always upper-cases
// its request, can never ask for it. Such a viewer simply does not find
// these entries (a page linking to one is missing there), and it never
// mistakes one for another entry; its scan lists the stored form, and its
// book-folder mode, looking that up upper-cased, writes no file for it.
//
// Names holding a NUL byte. No such name is an entry name: every system
// call would stop at the NUL and see a shorter name than every check saw.
// The scan passes such entries over, a lookup never finds one, and the
// writer refuses to store one.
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

// How a stored name writes the byte 0xB6 (see above).
inline constexpr std::string_view kStoredTerminatorByte = "%b6";

// Whether `name` can be an entry name at all: it holds no NUL byte.
inline bool CanBeEntryName(std::string_view name) { return name.find('\0') == std::string_view::npos; }

// The name as the archive stores it (every 0xB6 written "%b6"), and the
// name a stored one stands for (every "%b6" read as 0xB6). Each undoes the
// other on every name the archive can hold.
std::string StoredEntryName(std::string_view name);
std::string EntryNameOfStored(std::string_view stored);
// Whether the stored name stands for another name than its own bytes.
inline bool IsEncodedEntryName(std::string_view stored) {
  return stored.find(kStoredTerminatorByte) != std::string_view::npos;
}

// Whether a stored name can begin with `byte`: names are never empty, never
// begin with a byte of 0x20 or less (the entry scan trims those), never hold
// 0xB6 and never begin with a lower-case ASCII letter (the small letter of
// "%b6" never comes first).
inline bool CanBeginEntryName(char byte) {
  auto value = static_cast<unsigned char>(byte);
  return value > 0x20 && byte != kNameTerminator && !(byte >= 'a' && byte <= 'z');
}

// What stands before an entry's payload (start marker, stored name, 0xB6)
// and after it (end marker, stored name), for the entry named `name`.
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
// The keywords of an HTML Help project's index; see search/keyword_list.h.
inline constexpr std::string_view kKeywordsEntry = "XKEY.MRVC";

}  // namespace onebook::archive
