// Closing and destroying the main window: page turning stopped, the
// bookmark stored, the close message shown; then the web view torn down
// and what start-up set up for serving pages withdrawn.
#include "viewer/browser_frame.h"
#include "viewer/main_window.h"
#include "platform/gtk_compat.h"

namespace onebook::viewer {

// The close is never refused: the window hides, and the program's loop,
// which waits for that, ends. The window itself stays until its owner
// destroys it.
#if GTK_CHECK_VERSION(4, 0, 0)
gboolean TBB1::OnCloseRequest(GtkWindow* window, gpointer self) {
  static_cast<TBB1*>(self)->FormClose();
  gtk_widget_set_visible(GTK_WIDGET(window), FALSE);
  return TRUE;
}
#else
gboolean TBB1::OnDeleteEvent(GtkWidget* widget, GdkEvent*, gpointer self) {
  static_cast<TBB1*>(self)->FormClose();
  gtk_widget_set_visible(widget, FALSE);
  return TRUE;
}
#endif

void TBB1::FormClose() {
  if (std::optional<std::string> failure = StopAndStoreBookmark())
    ShowMessage("The bookmark could not be saved: " + *failure);
  if (!settings_.CloseMessage.empty()) ShowMessage(encoding_.ToDisplay(settings_.CloseMessage));
}

std::optional<std::string> TBB1::StopAndStoreBookmark() {
  // Stopped first, so that the bookmark is the page shown at this moment.
  if (settings_.options.turns_pages) StopPageTurning();
  StoreZoom();
  if (!settings_.BookmarkEnabled) return std::nullopt;
  try {
    bookmarkLAST();
  } catch (const std::exception& error) {
    // A store that cannot be written must not keep the window open.
    return error.what();
  }
  return std::nullopt;
}

void TBB1::CloseAtOnce() {
  // Nobody is there to read a message: the bookmark is stored if it can
  // be, and nothing is shown.
  StopAndStoreBookmark();
  FormDestroy();
}

void TBB1::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  // The web view goes first, so that nothing of it still reads the book's
  // files or pages while they are withdrawn.
  if (browser_) {
    browser_->Stop();
    BrowserFrameRemoveChild(browser_frame_, browser_->widget());
    browser_.reset();
  }
  // A book folder is made with the window: it goes whatever start-up
  // reached, even when start-up stopped before choosing a serving mode.
  RemoveBookFolder();
  if (settings_.options.given && settings_.options.serving != settings::ServingMode::kBookFolder)
    RevokeMemoryMode();
}

}  // namespace onebook::viewer
