// A book's source folder, read into the entries of the book to write.
#pragma once

#include <string>
#include <vector>

#include "archive/entry_format.h"
#include "sources/source_book.h"

namespace onebook::tools {

// The reserved files at the top of a source folder that become the
// viewer's internal entries (names compared without regard to case).
struct ReservedSource {
  std::string_view file;
  std::string_view entry;
};
inline constexpr ReservedSource kReservedSources[] = {
    {"book.ini", archive::kSettingsEntry},
    {"contents.txt", archive::kContentsEntry},
    {"splash.bmp", archive::kSplashPictureEntry},
    {"splash-seconds.txt", archive::kSplashTimeEntry},
    {"logo.bmp", archive::kLogoEntry},
    {"button1.bmp", archive::kButtonPictureEntries[0]},
    {"button2.bmp", archive::kButtonPictureEntries[1]},
    {"button3.bmp", archive::kButtonPictureEntries[2]},
    {"button4.bmp", archive::kButtonPictureEntries[3]},
    {"button5.bmp", archive::kButtonPictureEntries[4]},
    {"button6.bmp", archive::kButtonPictureEntries[5]},
    {"button7.bmp", archive::kButtonPictureEntries[6]},
    {"button8.bmp", archive::kButtonPictureEntries[7]},
    {"button9.bmp", archive::kButtonPictureEntries[8]},
    {"button10.bmp", archive::kButtonPictureEntries[9]},
};

// Lists the files of `source_folder` as entries. Each entry's content is
// read (and, for the settings and the contents, converted) only when the
// writer asks for it, except the contents text, which is checked here so
// that a mistake in it stops the build before anything is written.
// `skip_path` names a file to leave out (the book being written, when it
// lies inside the source folder). A symbolic link to a file is read as
// that file when it stays inside the source folder; one leading outside is
// refused unless `follow_links` (see sources::RefuseLinkLeadingOut). Links
// to folders are not followed.
sources::SourceBook ReadBookSource(const std::string& source_folder, const std::string& skip_path = {},
                                   bool follow_links = false);

}  // namespace onebook::tools
