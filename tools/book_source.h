// A book's source folder, read into the entries of the book to write.
#pragma once

#include <string>
#include <vector>

#include "archive/book_writer.h"

namespace onebook::tools {

// The reserved files at the top of a source folder that become the
// viewer's internal entries (names compared without regard to case).
struct ReservedSource {
  const char* file;
  const char* entry;
};
inline constexpr ReservedSource kReservedSources[] = {
    {"book.ini", "XSE1.MRVC"},        {"contents.txt", "XTOC.MRVC"},
    {"splash.bmp", "XSE0.MRVC"},      {"splash-seconds.txt", "XSEI.MRVC"},
    {"logo.bmp", "LOGO.MRVC"},        {"button1.bmp", "B1.MRVC"},
    {"button2.bmp", "B2.MRVC"},       {"button3.bmp", "B3.MRVC"},
    {"button4.bmp", "B4.MRVC"},       {"button5.bmp", "B5.MRVC"},
    {"button6.bmp", "B6.MRVC"},       {"button7.bmp", "B7.MRVC"},
    {"button8.bmp", "B8.MRVC"},       {"button9.bmp", "B9.MRVC"},
    {"button10.bmp", "B10.MRVC"},
};

class BookSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Lists the files of `source_folder` as entries. Each entry's content is
// read (and, for the settings and the contents, converted) only when the
// writer asks for it, except the contents text, which is checked here so
// that a mistake in it stops the build before anything is written.
// `skip_path` names a file to leave out (the book being written, when it
// lies inside the source folder).
std::vector<archive::PendingEntry> ReadBookSource(const std::string& source_folder,
                                                  const std::string& skip_path = {});

// Settings text with every line ended by CR LF, whatever the source used.
std::string WithCrLfLineEnds(std::string_view text);

}  // namespace onebook::tools
