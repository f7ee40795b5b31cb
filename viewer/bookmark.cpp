// The bookmark: the address shown at closing, stored per user and per book
// (the book's title followed by its number), and opened again at the next
// start when the book asks for it.
#include "archive/book_folder.h"
#include "navigation/request_origin.h"
#include "platform/user_store.h"
#include "viewer/main_window.h"

namespace onebook::viewer {
namespace {

constexpr std::string_view kBookmarkValueName = "bookmark";

}  // namespace

void TBB1::doregistry() {
  SavedBookmark.clear();
  if (!settings_.BookmarkEnabled) return;
  try {
    platform::UserStore store;
    SavedBookmark = store.Read(kUserStoreKey, UserStoreSection(), kBookmarkValueName).value_or("");
  } catch (const std::exception&) {
    // No place for a store (no home folder): nothing stored, nothing read.
  }
}

void TBB1::bookmarkLAST() {
  // Only one of the book's own pages is stored, and never an address with
  // a link command: a page from elsewhere, or one that planted a command in
  // its address, must not choose where the next start opens or what it
  // does: the place stored before stays. Closing before any page has
  // loaded stores the empty address, and the next start opens the home page.
  std::string shown = WebBrowser1().LocationURL();
  if (!shown.empty() && !navigation::IsBookmarkable(shown, BaseLocation)) return;
  platform::UserStore store;
  store.Write(kUserStoreKey, UserStoreSection(), kBookmarkValueName, shown);
}

std::string TBB1::UserStoreSection() const { return settings_.BookTitle + settings_.BookNumber; }

std::optional<std::string> TBB1::BookmarkAddress() const {
  // A page of an earlier run's book folder, gone now, is the same page in
  // this run's folder.
  std::string address = settings_.options.serving == settings::ServingMode::kBookFolder
                            ? archive::MoveIntoBookFolder(SavedBookmark, BaseLocation)
                            : SavedBookmark;
  // Stored by anything but this viewer, it is checked again as it was
  // before it was stored.
  if (!navigation::IsBookmarkable(address, BaseLocation)) return std::nullopt;
  return address;
}

}  // namespace onebook::viewer
