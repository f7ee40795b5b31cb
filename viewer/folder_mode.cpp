// Book-folder mode: the book's ordinary entries extracted into a private
// folder for the run, and the web view opening them as files.
#include "archive/book_folder.h"
#include "viewer/main_window.h"
#include "platform/gtk_compat.h"
#include "viewer/termination.h"

namespace onebook::viewer {

void TBB1::ActivateFolderMode() {
  // ExtractBook sets BaseLocation as soon as the folder exists, so that the
  // folder is removed at the end even when extraction fails half-way.
  // Extracting a large book takes a while without a loop running: a
  // signal to end is looked at between entries.
  archive::ExtractBook(book_, BaseLocation, platform::UserTemporaryFolder(), [] { EndIfAsked(); });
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
  if (std::optional<std::string> folder = archive::FolderPathOfAddress(BaseLocation))
    archive::DeleteFolder(*folder);  // what cannot be removed stays; nothing to tell
}

}  // namespace onebook::viewer
