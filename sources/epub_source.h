// An EPUB (2 or 3) read as the book to write.
//
//   entries    every file of the container under its path there, so that
//              the pages' relative links work; not the mimetype file,
//              META-INF/, the package document or the NCX
//   contents   the navigation document's toc, or without one the NCX's
//              navMap, with page names resolved to those paths
//   settings   the title, the first page of the reading order as home
//              page, the options of a usable book, and book.ini beside the
//              .epub file over them
//
// The container is read within `limits`. An EPUB whose pages are
// encrypted (DRM) is refused.
#pragma once

#include <string>

#include "sources/source_book.h"
#include "sources/zip_archive.h"

namespace onebook::sources {

// Throws platform::FileError when the file cannot be read, ZipError for an
// archive that cannot be read, SourceError for an EPUB that cannot be made
// into a book.
SourceBook ReadEpubSource(const std::string& epub_path, const ZipLimits& limits = {});

}  // namespace onebook::sources
