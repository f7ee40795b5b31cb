// An HTML Help project read as the book to write.
//
//   entries    the files [FILES] lists, the home page, the contents' and the
//              index's pages, and every file inside the project's folder
//              that those pages and style sheets refer to, followed from
//              page to page; never the project's own .hhp, .hhc, .hhk and
//              .stp files. Names are matched whatever their letter case.
//   contents   the contents file's tree, then a node for the index page
//   index      the index file's keywords as a generated page
//   settings   the title, home page and window size of the project, the
//              options of a usable book, and book.ini beside the project
//              file over them
//
// Texts that are not UTF-8 (the project's title, the captions and
// keywords) are read in the code page of the project's language.
#pragma once

#include <string>

#include "sources/source_book.h"

namespace onebook::sources {

// `skip_path` names a file to leave out (the book being written). A file of
// the book that is a symbolic link leading outside the project's folder is
// refused unless `follow_links` (see RefuseLinkLeadingOut). Throws
// platform::FileError when the project cannot be read, SourceError when its
// contents cannot be stored.
SourceBook ReadHtmlHelpSource(const std::string& project_path, const std::string& skip_path = {},
                              bool follow_links = false);

}  // namespace onebook::sources
