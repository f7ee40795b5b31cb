// TBB1, the main window: the toolbar panel, the left area with its
// splitter, and the web view. It composes the contents panel
// (contents/contents_panel.h), the search panel (search/search_panel.h) and
// the About box (about/about_window.h), which know nothing of it and tell
// it what happened through their callbacks. Its own handlers live beside
// it in viewer/, one file per subject: creation in form_create.cpp, the
// left area in left_area.cpp, serving in memory_mode.cpp and
// folder_mode.cpp, the bookmark in bookmark.cpp, closing and destruction in
// shutdown.cpp, the toolbar in toolbar.cpp, the frame in window_frame.cpp,
// the About box and the logo's link in about_commands.cpp, the toolbar's
// commands in toolbar_commands.cpp, the page sequence in
// page_sequence_window.cpp, page turning in page_turning.cpp, the web
// view's events in browser_events.cpp, the input filter in input_filter.cpp,
// the reader's keys and mouse buttons in reading_keys.cpp, the page's zoom
// in zoom.cpp and link commands in link_commands_window.cpp.
#pragma once

#include <gtkmm.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/book_image.h"
#include "contents/contents_panel.h"
#include "protocol/internet_session.h"
#include "protocol/loopback_server.h"
#include "search/search_panel.h"
#include "settings/bitmap_check.h"
#include "settings/book_settings.h"
#include "settings/text_encoding.h"
#include "settings/window_layout.h"
#include "viewer/browser_control.h"
#include "viewer/browser_frame.h"
#include "viewer/interval_timer.h"
#include "navigation/launch_pace.h"
#include "navigation/page_sequence.h"
#include "navigation/zoom_steps.h"
#include "viewer/toolbar.h"

namespace onebook::about {
class TBB2;
}

namespace onebook::viewer {

// Where the viewer keeps per-book values in the per-user store (the
// bookmark, the zoom): this key, and a section for each book.
inline constexpr std::string_view kUserStoreKey = "Software\\MORVEL eBook";

// What a reader's key or mouse button asks the window for.
enum class ReadingCommand { kNone, kBack, kNext, kZoomIn, kZoomOut, kZoomReset, kFind, kCloseFind };

// The application title: "eBook" at start, the book's title once the
// settings are read. Message boxes are captioned with it.
std::string& ApplicationTitle();

// A modal message box with an OK button, captioned with the application
// title, centred, over `parent` when one is given.
void ShowMessageBox(const std::string& text, Gtk::MessageType type, Gtk::Window* parent = nullptr);

class TBB1 : public Gtk::Window {
 public:
  // `argument1` is the page named on the command line, or empty. The
  // book's pictures take their pixels from `pictures` (shared with the
  // splash), or from a budget of the window's own.
  TBB1(const archive::BookImage& book, std::string argument1, const std::string& extension_folder,
       settings::PicturePixelBudget* pictures = nullptr);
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
  // What closing and destruction do, without a message and without
  // waiting for anyone: for a viewer asked by a signal to end.
  void CloseAtOnce();
  // Reads the stored bookmark into SavedBookmark (when bookmarks are on).
  void doregistry();
  // Stores the address shown as the bookmark; throws when it cannot.
  void bookmarkLAST();

  // A modal message box captioned with the application title.
  void ShowMessage(const std::string& text);

  // Builds the toolbar from the settings: which buttons show where, their
  // size, colours and pictures, and the logo. Throws the colour conversion
  // error, the bitmap error or the archive's decompression error, leaving
  // the toolbar as far as it got.
  void set_toolbar(int32_t width, int32_t height);
  // The caption the toolbar's Search button bears (BL6), for the search
  // panel's own Search button.
  std::string SearchButtonCaption() const;

  // Creates the hidden About window; it is filled anew at each showing.
  void CreateAboutWindow();
  about::TBB2* AboutWindow() { return BB2_.get(); }

  // Toolbar clicks.
  void SpeedButton1Click();   // Back
  void SpeedButton2Click();   // Next
  void SpeedButton3Click();   // Reload
  void SpeedButton4Click();   // Home
  void SpeedButton5Click();   // Stop
  void SpeedButton6Click();   // Search
  void SpeedButton7Click();   // Print
  void SpeedButton8Click();   // About: shows the About box, returns when it closes
  void SpeedButton9Click();   // Exit
  void SpeedButton12Click();  // Content
  void Image1Click();         // the logo: opens the book's logo address

  // The toolbar's buttons and logo, named as the book's settings number them.
  ToolbarButton SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton6,
      SpeedButton7, SpeedButton8, SpeedButton9, SpeedButton12;
  ToolbarLogo Image1;
  Gtk::Box& toolbar_panel() { return Panel1; }

  BrowserControl& WebBrowser1() { return *browser_; }
  const settings::BookSettings& settings() const { return settings_; }
  const settings::BookTextEncoding& encoding() const { return encoding_; }

  // Every navigation passes here first: a link command is carried out (when
  // the viewer or one of the book's own documents asked, `from_book`) and
  // its navigation cancelled; any other address names CurrentPage.
  void webbrowser1BeforeNavigate2(const std::string& url, bool from_book, bool& cancel);
  // Hands an address or a file:// address to the desktop's default
  // handler. Tests put a recorder in its place.
  std::function<void(const std::string& uri)> OpenWithDesktop;

  // State the handlers share.
  std::string BaseLocation;
  std::string CurrentPage;
  bool CanGoBack = false;
  bool CanGoForward = false;
  bool FirstPageLoaded = false;
  std::string SavedBookmark;
  std::shared_ptr<protocol::ProtocolFactory> ProtocolFactory;
  std::shared_ptr<protocol::InternetSession> InternetSession;
  // Memory mode, when the book holds sound or films: where the web view's
  // player reads them.
  std::unique_ptr<protocol::LoopbackServer> media_server_;

  // The left area's close buttons call this.
  void SpeedButton10Click();  // "X" of either panel: hides the left area

  // The contents panel.
  void extract_olista();  // fills the contents tree from the book's contents entry
  // Shows `panel` (TocPanel or SearchPanel) in the left area and hides the
  // other one.
  void ShowInLeftArea(GtkWidget* panel);

  // The page sequence in contents order.
  void listaNext();
  void listaBack();
  // Selects the node of the page shown (CurrentPage), when one names it.
  void SyncContentsSelection();

  // Page turning.
  void Timer1Timer();
  void StopPageTurning();  // Timer1 off, as closing wants

  // The web view's events and the commands run on its page.
  void webbrowser1DocumentComplete(const std::string& url);
  void webbrowser1CommandStateChange(int command, bool enable);
  void ActivateBrowser();
  void FormShow();
  // Runs a command on the page shown: command 7 without the browser group
  // is the print preview, command 1 in it the find dialog. Does nothing
  // without a page; errors of the command are swallowed.
  void ExecDocumentCommand(bool use_browser_group, uint32_t command);

  // The input filter: true when `event`, aimed at the web view, must not
  // reach the page.
  bool ApplicationEvents1Message(const GdkEvent& event) const;

  // The keys and mouse buttons readers expect of any viewer: Alt+Left and
  // Alt+Right, the mouse's back and forward buttons, the zoom keys, Ctrl+F
  // and Escape. True when the event did something and goes no further.
  bool ReadingKeyPress(const GdkEventKey& key);
  bool ReadingButtonPress(const GdkEventButton& button);
  // What a reading key or mouse button asked for, done under the rules of
  // the button or key it stands for; true when it did something.
  bool RunReadingCommand(ReadingCommand command);
  // Zooms the page one step; the level is stored for this book's next
  // start when the window closes.
  void ZoomPage(navigation::ZoomStep step);

  // The left area: either the contents panel or the search panel.
  Gtk::Paned Splitter1{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box Panel2{Gtk::ORIENTATION_VERTICAL};
  contents::ContentsPanel TocPanel;
  search::SearchPanel SearchPanel;
  IntervalTimer Timer1;  // page turning

 private:
  void RunFormCreateSteps();
  void ActivateMemoryMode();
  void RevokeMemoryMode();
  void ActivateFolderMode();
  void WaitForFirstPage();
  void RemoveBookFolder();
  // The stored bookmark as an address to open; nothing when it is not one
  // of the book's pages.
  std::optional<std::string> BookmarkAddress() const;
  // Stops page turning, stores the zoom the reader chose and the bookmark
  // (when bookmarks are on); the bookmark store's error when it cannot be
  // written.
  std::optional<std::string> StopAndStoreBookmark();
  bool on_delete_event(GdkEventAny* event) override;
  std::string FirstAddress() const;
  std::optional<protocol::ServedPage> ServePage(const std::string& address) const;
  void BuildToolbar();
  void ApplyButtonCaptions();
  std::array<ToolbarButton*, settings::kToolbarButtonCount> ToolbarButtons();
  // A colour text of the settings as a colour; nothing keeps the theme's.
  std::optional<Gdk::RGBA> ToolbarColour(const std::string& text);
  void ApplyWindowFrame();
  // Each subject's part of building the window.
  void BuildLeftArea();
  void ConnectBrowserEvents();
  void ConnectPageTurning();
  void InstallInputFilter();
  void ConnectReadingKeys();
  // The level kept for this book, set on the web view.
  void RestoreZoom();
  // The level, when the reader changed it in this run, kept for the next.
  void StoreZoom();
  // This book's section of the per-user store: its title and number.
  std::string UserStoreSection() const;
  void StepThroughContents(navigation::PageStep step);
  bool ContentsPanelShown() const;
  void ConnectLinkCommands();
  void OpenLinkArgument(const std::string& argument);
  void SetSearchCaptions();

  const archive::BookImage& book_;
  std::string argument1_;
  settings::PicturePixelBudget own_pictures_;
  settings::PicturePixelBudget* pictures_;
  settings::BookSettings settings_;
  settings::BookTextEncoding encoding_;  // how the book's texts become UTF-8

  Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box Panel1{Gtk::ORIENTATION_HORIZONTAL};  // the toolbar panel
  Gtk::Fixed toolbar_buttons_;                   // the buttons, placed by pixel
  BrowserFrame browser_frame_;                   // holds the web view
  Glib::RefPtr<Gtk::CssProvider> panel_colour_ = Gtk::CssProvider::create();
  std::unique_ptr<BrowserControl> browser_;
  std::unique_ptr<about::TBB2> BB2_;
  bool destroyed_ = false;
  bool zoom_changed_ = false;  // the reader zoomed in this run
  navigation::RecentLaunches recent_launches_;  // what OPEN# has launched lately
  bool message_box_open_ = false;  // ShowMessage's box is open: SHOW# shows no other
  // The web view's "context-menu" handler calls into this window; it is
  // cut before the view can outlive the window.
  struct ViewSignal {
    GObject* object = nullptr;
    gulong id = 0;
    ViewSignal() = default;
    ViewSignal(const ViewSignal&) = delete;
    ViewSignal& operator=(const ViewSignal&) = delete;
    ~ViewSignal() {
      if (object != nullptr && id != 0) g_signal_handler_disconnect(object, id);
    }
  } context_menu_signal_;
};

}  // namespace onebook::viewer
