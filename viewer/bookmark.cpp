// The bookmark: the address shown at closing, stored per user and per book
// (the book's title followed by its number), and opened again at the next
// start when the book asks for it.
#include "archive/book_folder.h"
#include "platform/user_store.h"
#include "viewer/main_window.h"

namespace onebook::viewer {
namespace {

constexpr std::string_view kBookmarkKey = "Software\\MORVEL eBook";
constexpr std::string_view kBookmarkValueName = "bookmark";

}  // namespace

void TBB1::doregistry() {
  SavedBookmark.clear();
  if (!settings_.BookmarkEnabled) return;
  try {
    platform::UserStore store;
    SavedBookmark =
        store.Read(kBookmarkKey, settings_.BookTitle + settings_.BookNumber, kBookmarkValueName).value_or("");
  } catch (const std::exception&) {
    // No place for a store (no home folder): nothing stored, nothing read.
  }
}

void TBB1::bookmarkLAST() {
  platform::UserStore store;
  store.Write(kBookmarkKey, settings_.BookTitle + settings_.BookNumber, kBookmarkValueName,
              WebBrowser1().LocationURL());
}

std::string TBB1::BookmarkAddress() const {
  // A page of an earlier run's book folder, gone now, is the same page in
  // this run's folder.
  if (settings_.options.serving == settings::ServingMode::kBookFolder)
    return archive::MoveIntoBookFolder(SavedBookmark, BaseLocation);
  return SavedBookmark;
}

}  // namespace onebook::viewer
