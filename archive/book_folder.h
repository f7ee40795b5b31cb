// Book-folder mode: the book's ordinary entries written out as files into a
// fresh private folder for one run, and that folder removed again at the end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "archive/book_image.h"
#include "platform/file_system.h"

namespace onebook::archive {

// The folder's name is "TMP", a number below kFirstNumberLimit, "-" and a
// number below kSecondNumberLimit, in decimal without leading zeros.
inline constexpr unsigned kFirstNumberLimit = 30000;
inline constexpr unsigned kSecondNumberLimit = 20000;
std::string BookFolderName(unsigned first, unsigned second);
// Whether `name` has exactly that form.
bool IsBookFolderName(std::string_view name);

// How a book folder's address begins.
inline constexpr std::string_view kFileScheme = "file://";

// "file://" address of an absolute folder path, ending with "/", so that
// entry names append to it; bytes outside the unreserved set are
// percent-encoded. FolderPathOfAddress undoes it (nothing for any other
// address) and gives the path without the trailing "/".
std::string FolderAddress(std::string_view folder_path);
std::optional<std::string> FolderPathOfAddress(std::string_view address);

// A new, empty book folder: its path, and the folder itself held open, so
// that its entries are written into the very folder made whatever happens
// to the path meanwhile.
struct EmptyBookFolder {
  std::string path;
  platform::FileDescriptor folder;
};

// Makes a new, empty book folder inside `temporary_folder`, as ExtractBook
// does. A web view that shuts its pages in a sandbox must be shown the
// folder before its first page process starts, long before the entries are
// written: the folder is made then and filled later.
EmptyBookFolder CreateBookFolder(const std::string& temporary_folder = platform::UserTemporaryFolder());
// Writes every ordinary entry into `folder`; errors as ExtractBook's.
void ExtractBookInto(const BookImage& book, const EmptyBookFolder& folder,
                     const std::function<void()>& before_entry = {});

// Creates a new book folder inside `temporary_folder` and writes every
// ordinary entry into it. The folder is made exclusively, mode 0700: a name
// that exists in any form is never reused, another pair of numbers is drawn
// instead, and nothing is written through a symbolic link. `base_location`
// receives the folder's address (FolderAddress) as soon as the folder
// exists, so that a failure while extracting still leaves it naming the
// folder for removal. Errors of inflation and of the file system propagate.
// `before_entry`, when given, runs before each entry is written.
void ExtractBook(const BookImage& book, std::string& base_location,
                 const std::string& temporary_folder = platform::UserTemporaryFolder(),
                 const std::function<void()>& before_entry = {});

// Removes the folder with everything in it, following no symbolic link.
// Returns whether all of it went; a missing folder gives false.
bool DeleteFolder(const std::string& folder_path);

// A bookmark taken in an earlier run names a page in that run's book folder,
// which is gone now. An address inside a book folder that stood beside the
// current one (same parent, name of the book-folder form) is moved to the
// same page in the current folder; any other address comes back unchanged.
std::string MoveIntoBookFolder(std::string_view stored_address, std::string_view base_location);

}  // namespace onebook::archive
