// The page's zoom: a step at a time from the keys and the wheel, kept for
// each book in the per-user store beside its bookmark, and set again at the
// book's next start. Like the bookmark it is stored once, at closing: a
// turn of the wheel makes many steps.
#include "platform/file_system.h"
#include "platform/user_store.h"
#include "viewer/main_window.h"

namespace onebook::viewer {
namespace {

constexpr std::string_view kZoomValueName = "zoom";

}  // namespace

void TBB1::ZoomPage(navigation::ZoomStep step) {
  const double level = navigation::ZoomAfter(WebBrowser1().ZoomLevel(), step);
  if (level == WebBrowser1().ZoomLevel()) return;
  WebBrowser1().SetZoomLevel(level);
  zoom_changed_ = true;
}

void TBB1::StoreZoom() {
  if (!zoom_changed_) return;
  try {
    platform::UserStore().Write(kUserStoreKey, UserStoreSection(), kZoomValueName,
                                navigation::ZoomText(WebBrowser1().ZoomLevel()));
  } catch (const platform::FileError&) {
    // A store that cannot be written: the zoom was for this run only.
  }
}

void TBB1::RestoreZoom() {
  std::optional<std::string> stored;
  try {
    stored = platform::UserStore().Read(kUserStoreKey, UserStoreSection(), kZoomValueName);
  } catch (const platform::FileError&) {
    // No place for a store: the page as written.
  }
  if (!stored) return;
  if (std::optional<double> level = navigation::ZoomFromText(*stored)) WebBrowser1().SetZoomLevel(*level);
}

}  // namespace onebook::viewer
