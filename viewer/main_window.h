// TBB1, the main window: the toolbar panel, the left area with its
// splitter, and the web view. Its handlers live beside it, one file per
// subject: start-up in startup/form_create.cpp, serving in
// viewer/memory_mode.cpp and viewer/folder_mode.cpp, the bookmark in
// viewer/bookmark.cpp, closing and destruction in viewer/shutdown.cpp.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>

#include "archive/book_image.h"
#include "protocol/internet_session.h"
#include "startup/book_settings.h"
#include "startup/text_encoding.h"
#include "viewer/browser_control.h"

namespace onebook::viewer {

// The application title: "eBook" at start, the book's title once the
// settings are read. Message boxes are captioned with it.
std::string& ApplicationTitle();

class TBB1 : public Gtk::Window {
 public:
  // `argument1` is the page named on the command line, or empty.
  TBB1(const archive::BookImage& book, std::string argument1, const std::string& extension_folder);
  ~TBB1() override;
  TBB1(const TBB1&) = delete;
  TBB1& operator=(const TBB1&) = delete;

  // The creation handler: reads the settings, opens the first page. An
  // error shows its text in a message box and skips the rest of it.
  void FormCreate();
  // The destruction handler: stops and destroys the web view, then
  // withdraws what creation set up (the namespace registration, or the
  // book folder). WebBrowser1() is gone afterwards.
  void FormDestroy();
  // The close handler, run whenever the window is asked to close: stops
  // page turning, stores the bookmark, shows the close message. The close
  // is never refused.
  void FormClose();
  // Reads the stored bookmark into SavedBookmark (when bookmarks are on).
  void doregistry();
  // Stores the address shown as the bookmark; throws when it cannot.
  void bookmarkLAST();
  // Stops the page-turning timer.
  void StopPageTurning();

  // A modal message box captioned with the application title.
  void ShowMessage(const std::string& text);

  BrowserControl& WebBrowser1() { return *browser_; }
  const startup::BookSettings& settings() const { return settings_; }
  const startup::BookTextEncoding& encoding() const { return encoding_; }

  // State the handlers share.
  std::string BaseLocation;
  std::string CurrentPage;
  bool CanGoBack = false;
  bool CanGoForward = false;
  bool FirstPageLoaded = false;
  std::string SavedBookmark;
  std::shared_ptr<protocol::ProtocolFactory> ProtocolFactory;
  std::shared_ptr<protocol::InternetSession> InternetSession;

 private:
  void RunFormCreateSteps();
  void ActivateMemoryMode();
  void RevokeMemoryMode();
  void ActivateFolderMode();
  void WaitForFirstPage();
  void RemoveBookFolder();
  std::string BookmarkAddress() const;
  bool on_delete_event(GdkEventAny* event) override;
  std::string FirstAddress() const;
  std::string FirstContentsPage() const;
  std::optional<std::string> ServePage(const std::string& address) const;

  const archive::BookImage& book_;
  std::string argument1_;
  startup::BookSettings settings_;
  startup::BookTextEncoding encoding_;  // how the book's texts become UTF-8

  Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box Panel1{Gtk::ORIENTATION_HORIZONTAL};  // the toolbar panel
  Gtk::Paned Splitter1{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box Panel2{Gtk::ORIENTATION_VERTICAL};  // the left area
  std::unique_ptr<BrowserControl> browser_;
  bool destroyed_ = false;
};

}  // namespace onebook::viewer
