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

#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/book_folder.h"
#include "archive/book_image.h"
#include "contents/contents_panel.h"
#include "protocol/internet_session.h"
#include "protocol/loopback_server.h"
#include "search/index_panel.h"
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
#include "platform/gobject_handle.h"
#include "viewer/toolbar.h"

namespace onebook::about {
class TBB2;
}

namespace onebook::viewer {

// Where the viewer keeps per-book values in the per-user store (the
// bookmark, the zoom): this key, and a section for each book.
inline constexpr std::string_view kUserStoreKey = "Software\\MORVEL eBook";

// What a reader's key or mouse button asks the window for.
enum class ReadingCommand { kNone, kBack, kNext, kZoomIn, kZoomOut, kZoomReset, kFind, kCloseFind, kIndex };

// The application title: "eBook" at start, the book's title once the
// settings are read. Message boxes are captioned with it.
std::string& ApplicationTitle();

// A modal message box with an OK button, captioned with the application
// title, centred, over `parent` when one is given.
void ShowMessageBox(const std::string& text, GtkMessageType type, GtkWindow* parent = nullptr);

// A key pressed, or a mouse button pressed, as the window's handlers see it.
struct KeyPress {
  guint keyval = 0;
  guint state = 0;  // the modifiers held
};
struct ButtonPress {
  guint button = 0;
  bool single = true;  // not the second or third press of a double or triple click
};

class TBB1 {
 public:
  // `argument1` is the page named on the command line, or empty. The
  // book's pictures take their pixels from `pictures` (shared with the
  // splash), or from a budget of the window's own.
  TBB1(const archive::BookImage& book, std::string argument1, const std::string& extension_folder,
       settings::PicturePixelBudget* pictures = nullptr);
  ~TBB1();
  TBB1(const TBB1&) = delete;
  TBB1& operator=(const TBB1&) = delete;

  // The window, a GtkWindow: it lives until the TBB1 goes.
  GtkWindow* window() const { return window_; }
  // Shows the window, as the viewer does once it is created.
  void show();
  bool get_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE; }
  // Asks the window to close, as its title bar's close button does: the
  // close handler runs, then the window hides.
  void close();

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
  GtkWidget* toolbar_panel() const { return Panel1; }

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
  // The two panels' widgets.
  GtkWidget* ContentsPanelWidget() const;
  GtkWidget* SearchPanelWidget() const;
  GtkWidget* IndexPanelWidget() const;  // null until the index pane is made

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

  // The input filter: true when the key or button press, aimed at the web
  // view, must not reach the page.
  bool ApplicationEvents1Message(const KeyPress& key) const;
  bool ApplicationEvents1Message(const ButtonPress& button) const;

  // The keys and mouse buttons readers expect of any viewer: Alt+Left and
  // Alt+Right, the mouse's back and forward buttons, the zoom keys, Ctrl+F
  // and Escape. True when the event did something and goes no further.
  bool ReadingKeyPress(const KeyPress& key);
  bool ReadingButtonPress(const ButtonPress& button);
  // Ctrl with the mouse wheel: `delta` below 0 zooms in, above 0 out.
  bool ReadingScroll(guint state, double delta);
  // What a reading key or mouse button asked for, done under the rules of
  // the button or key it stands for; true when it did something.
  bool RunReadingCommand(ReadingCommand command);
  // Zooms the page one step; the level is stored for this book's next
  // start when the window closes.
  void ZoomPage(navigation::ZoomStep step);

  // The left area: either the contents panel or the search panel. The
  // widgets belong to the window.
  GtkWidget* Splitter1;  // a GtkPaned
  GtkWidget* Panel2;     // a GtkBox
  contents::ContentsPanel TocPanel;
  search::SearchPanel SearchPanel;
  // The index pane: made when first asked for (Ctrl+I), since a book
  // without keywords lists its pages' titles, read from every page.
  std::unique_ptr<search::IndexPanel> IndexPanel;
  void ShowIndexPanel();
  IntervalTimer Timer1;  // page turning

 private:
  void RunFormCreateSteps();
  void ActivateMemoryMode();
  void RevokeMemoryMode();
  // Book-folder mode's folder, made with the window, before the web view:
  // a sandboxed page process sees only the folders it was shown as it
  // started. Nothing for a book served from memory, or when the folder
  // cannot be made (creation then tries again and shows why).
  void PrepareBookFolder();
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
  // Whether the keyboard's focus is in the web view.
  bool KeyAimedAtView() const;
  // The handlers of the window's and the view's input, as each GTK hands
  // it on.
#if GTK_CHECK_VERSION(4, 0, 0)
  static gboolean OnCloseRequest(GtkWindow* window, gpointer self);
  static void FilterViewButton(GtkGestureClick* press, int presses, double x, double y, gpointer self);
  static gboolean FilterWindowKey(GtkEventControllerKey* keys, guint keyval, guint keycode, GdkModifierType state,
                                  gpointer self);
  static gboolean FilterContextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                    gpointer self);
  static gboolean OnReadingKey(GtkEventControllerKey* keys, guint keyval, guint keycode, GdkModifierType state,
                               gpointer self);
  static void OnReadingButton(GtkGestureClick* press, int presses, double x, double y, gpointer self);
  static gboolean OnReadingScroll(GtkEventControllerScroll* wheel, double dx, double dy, gpointer self);
#else
  static gboolean OnDeleteEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean FilterViewButton(GtkWidget* view, GdkEventButton* event, gpointer self);
  static gboolean FilterWindowKey(GtkWidget* window, GdkEventKey* event, gpointer self);
  static gboolean FilterContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                    WebKitHitTestResult* hit, gpointer self);
  static gboolean OnReadingKey(GtkWidget* window, GdkEventKey* key, gpointer self);
  static gboolean OnReadingButton(GtkWidget* widget, GdkEventButton* button, gpointer self);
  static gboolean OnReadingScroll(GtkWidget* view, GdkEventScroll* scroll, gpointer self);
#endif
  static void OnShow(GtkWidget* widget, gpointer self);
  static void OnToolbarButtonClicked(GtkButton* button, gpointer self);
  static void OnSearchPanelHidden(GtkWidget* panel, gpointer self);
  std::string FirstAddress() const;
  std::optional<protocol::ServedPage> ServePage(const std::string& address) const;
  void BuildToolbar();
  void ApplyButtonCaptions();
  std::array<ToolbarButton*, settings::kToolbarButtonCount> ToolbarButtons();
  // A colour text of the settings as a colour; nothing keeps the theme's.
  std::optional<GdkRGBA> ToolbarColour(const std::string& text);
  void ApplyWindowFrame();
#if GTK_CHECK_VERSION(4, 0, 0)
  // The frame's hints on the X window, which exists once the window is
  // realised.
  static void OnRealizedSetX11Frame(GtkWidget* window, gpointer self);
#endif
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

  // The widgets, owned by the window; it is destroyed with the TBB1.
  GtkWindow* window_;
  GtkWidget* layout_;           // a vertical GtkBox
  GtkWidget* Panel1;            // the toolbar panel, a GtkBox
  GtkWidget* toolbar_buttons_;  // the buttons, placed by pixel: a GtkFixed
  GtkWidget* browser_frame_;    // holds the web view (viewer/browser_frame.h)
  platform::GObjectHandle<GtkCssProvider> panel_colour_;
  std::optional<archive::EmptyBookFolder> book_folder_;  // made, not yet filled
  std::unique_ptr<BrowserControl> browser_;
  std::unique_ptr<about::TBB2> BB2_;
  bool destroyed_ = false;
  bool zoom_changed_ = false;  // the reader zoomed in this run
  navigation::RecentLaunches recent_launches_;  // what OPEN# has launched lately
  bool message_box_open_ = false;  // ShowMessage's box is open: SHOW# shows no other
  // The handlers that call into this window, cut when it goes: the web
  // view may outlive it for a moment.
  std::array<platform::SignalConnection, settings::kToolbarButtonCount> button_clicks_;
  platform::SignalConnection delete_event_, shown_, search_panel_hidden_, realized_;
  platform::SignalConnection filter_key_, filter_button_, context_menu_;
  platform::SignalConnection reading_key_, reading_view_button_, reading_button_, reading_scroll_;
};

}  // namespace onebook::viewer
