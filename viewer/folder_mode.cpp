// Book-folder mode: the book's ordinary entries extracted into a private
// folder for the run, and the web view opening them as files.
#include "archive/book_folder.h"
#include "archive/entry_format.h"
#include "viewer/main_window.h"
#include "platform/gtk_compat.h"
#include "viewer/termination.h"

namespace onebook::viewer {

namespace {

// Whether the book asks to be read from a book folder. Settings that cannot
// be read ask for nothing here: creation reads them again and shows why.
bool WantsBookFolder(const archive::BookImage& book) {
  try {
    settings::BookSettings settings = settings::ReadBookSettings(book.FindEntry(archive::kSettingsEntry));
    return settings.options.given && settings.options.serving == settings::ServingMode::kBookFolder;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void TBB1::PrepareBookFolder() {
  if (!WantsBookFolder(book_)) return;
  try {
    book_folder_ = archive::CreateBookFolder(platform::UserTemporaryFolder());
  } catch (const std::exception&) {
    return;  // made again at creation, whose message tells why it cannot be
  }
  // Named at once, so that the folder goes at the end whatever start-up
  // reaches.
  BaseLocation = archive::FolderAddress(book_folder_->path);
}

void TBB1::ActivateFolderMode() {
  if (!book_folder_) {
    // BaseLocation names the folder as soon as it exists, so that it is
    // removed at the end even when extraction fails half-way.
    book_folder_ = archive::CreateBookFolder(platform::UserTemporaryFolder());
    BaseLocation = archive::FolderAddress(book_folder_->path);
  }
  // Extracting a large book takes a while without a loop running: a
  // signal to end is looked at between entries.
  archive::ExtractBookInto(book_, *book_folder_, [] { EndIfAsked(); });
  book_folder_.reset();
  WebBrowser1().SetBookFolder(BaseLocation);
}

void TBB1::WaitForFirstPage() {
  // Events are processed meanwhile: the splash timer and the first page's
  // own browser events run inside this wait.
  do {
    platform::RunPendingEvents();
  } while (WebBrowser1().Busy());
}

void TBB1::RemoveBookFolder() {
  book_folder_.reset();
  if (std::optional<std::string> folder = archive::FolderPathOfAddress(BaseLocation))
    archive::DeleteFolder(*folder);  // what cannot be removed stays; nothing to tell
}

}  // namespace onebook::viewer
