// TBB1, the main window: the toolbar panel, the left area with its
// splitter, and the web view. Its handlers live beside it, one file per
// subject: start-up in startup/form_create.cpp, serving in
// viewer/memory_mode.cpp, link commands in viewer/link_commands_window.cpp,
// the search panel in search/search_panel.cpp.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "archive/book_image.h"
#include "protocol/internet_session.h"
#include "search/search_panel.h"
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
  // The destruction handler: stops the web view and withdraws what
  // creation set up.
  void FormDestroy();

  // A modal message box captioned with the application title.
  void ShowMessage(const std::string& text);

  BrowserControl& WebBrowser1() { return *browser_; }
  const startup::BookSettings& settings() const { return settings_; }
  const startup::BookTextEncoding& encoding() const { return encoding_; }

  // Every navigation passes here first: a link command is carried out and
  // its navigation cancelled; any other address names CurrentPage.
  void webbrowser1BeforeNavigate2(const std::string& url, bool& cancel);
  // Hands an address or a file:// address to the desktop's default
  // handler. Tests put a recorder in its place.
  std::function<void(const std::string& uri)> OpenWithDesktop;

  // Toolbar commands that links can raise too.
  void SpeedButton6Click();   // Search: shows the search panel
  void SpeedButton7Click();   // Print: print preview of the page shown
  void SpeedButton9Click();   // Exit: closes the main window
  void SpeedButton10Click();  // "X" of either panel: hides the left area
  void SpeedButton12Click();  // Content: shows the contents panel

  // The search panel's handlers.
  void Button1Click();           // searches all pages for Edit1's text
  void Button2Click();           // the find dialog for the page shown
  void Edit1KeyPress(char& key);  // Enter ("\r") searches; the key becomes 0
  void SearchTreeClick();        // opens the selected result

  // State the handlers share.
  std::string BaseLocation;
  std::string CurrentPage;
  bool CanGoBack = false;
  bool CanGoForward = false;
  bool FirstPageLoaded = false;
  std::shared_ptr<protocol::ProtocolFactory> ProtocolFactory;
  std::shared_ptr<protocol::InternetSession> InternetSession;

 private:
  void RunFormCreateSteps();
  void ActivateMemoryMode();
  void RevokeMemoryMode();
  std::string FirstAddress() const;
  std::string FirstContentsPage() const;
  std::optional<std::string> ServePage(const std::string& address) const;
  void ConnectLinkCommands();
  void OpenLinkArgument(const std::string& argument);
  void BuildSearchPanel();
  void SetSearchCaptions();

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
  bool search_running_ = false;  // an all-pages search is under way

 public:
  // The two panels of the left area, Panel2.
  search::SearchPanelBox SearchPanel;
  Gtk::Box TocPanel{Gtk::ORIENTATION_VERTICAL};
};

}  // namespace onebook::viewer
