// WebBrowser1: the web view the viewer drives, over WebKitGTK.
//
// The rest of the viewer speaks of pages as "http://ebook/NAME", while WebKit
// loads them in the viewer's own scheme (protocol/book_address.h): this
// class translates at its edges, and every address it hands out or accepts
// is in the http://ebook/ form.
#pragma once

#include <gtk/gtk.h>
#if GTK_CHECK_VERSION(4, 0, 0)
#include <webkit/webkit.h>
#else
#include <webkit2/webkit2.h>
#endif

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "navigation/request_origin.h"
#include "platform/file_system.h"
#include "platform/gobject_handle.h"
#include "protocol/internet_session.h"

namespace onebook::viewer {

// Commands run on the document shown.
inline constexpr int kPrintPreviewCommand = 7;  // no command group
inline constexpr int kFindCommand = 1;          // the browser's own command group
enum class CommandGroup { kNone, kBrowser };

class BrowserControl {
 public:
  // What the book answers for one request: its page (or the page saying
  // the book holds none of that name), or nothing when the address is not
  // the book's to answer.
  using PageServer = std::function<std::optional<protocol::ServedPage>(const std::string& address)>;

  // Raised before every navigation, the viewer's own included; setting
  // cancel stops it. `from_book` says whether the viewer or one of the
  // book's own documents asked for it (navigation/request_origin.h): only
  // then may a link command in it run.
  std::function<void(const std::string& url, bool from_book, bool& cancel)> BeforeNavigate2;
  // command 2: back, 1: forward.
  std::function<void(int command, bool enable)> CommandStateChange;
  // Once for the main document and once for each frame.
  std::function<void(const std::string& url)> DocumentComplete;

  // `page_folder`, when not empty, is a folder the pages are read from as
  // files: the page processes, which may run in a sandbox, are shown it
  // (read only). It must exist already; it may be filled later.
  BrowserControl(const std::string& extension_folder, const std::string& page_folder, PageServer serve_page);
  BrowserControl(const BrowserControl&) = delete;
  BrowserControl& operator=(const BrowserControl&) = delete;
  ~BrowserControl();

  // The view as a widget; the container it is put in owns it.
  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  WebKitWebView* web_view() const { return view_.get(); }

  // Waits until the rules that keep the book's loads to its own frames,
  // compiled while the window is built, hold in the view: no page loads
  // before. Throws, now and on every later call, when they cannot be made;
  // Navigate then loads nothing.
  void HoldLoadFilter();

  // Navigate with the address alone, or with four empty values besides it:
  // WebKit takes both the same way.
  void Navigate(const std::string& address);
  void GoBack();
  void GoForward();
  void Refresh();
  void Stop();
  bool Busy() const;
  // The address of the page shown. An address holding a link command is
  // never a page shown (every command is cancelled, and one a page puts in
  // its own address with history.pushState shows no other page): the last
  // address without one stands for it.
  std::string LocationURL() const;
  bool HasDocument() const;
  // Print preview (kNone, 7) or the find dialog (kBrowser, 1); others are
  // ignored, as is everything while no page is shown.
  void ExecDocumentCommand(CommandGroup group, int command);
  // Closes the find dialog; false when it was not shown.
  bool CloseFindDialog();
  // Navigates to `address` and, once that page has loaded, marks every
  // occurrence of `text` on it (letter case ignored) and brings the first
  // into view. The marks go when another page starts loading, or on
  // HideHits.
  void NavigateShowingHits(const std::string& address, const std::string& text);
  void HideHits();
  // The page's zoom, 1.0 for 100%: text and pictures alike. It stays from
  // page to page.
  double ZoomLevel() const;
  void SetZoomLevel(double level);
  // The charset of pages that declare none.
  void SetDefaultCharset(const std::string& charset);
  // Gives the page the keyboard focus.
  void UIActivate();
  // Book-folder mode: the folder's file:// address, ending with "/". A page,
  // picture, style sheet or frame there asked for in another letter case
  // than the extracted file's name loads the file. Set before the first load.
  void SetBookFolder(const std::string& folder_address);
  // Memory mode: the address of the server of the book's sound and films
  // (protocol/loopback_server.h), which the web view's player reads them
  // from. Set before the first load.
  void SetMediaServer(const std::string& base_address);

 private:
  struct LoadFilterCompile;
  void StartLoadFilter(const std::string& folder);

  // The controls alive, by their views; the scheme handler looks here.
  static std::map<WebKitWebView*, BrowserControl*>& LiveControls();
  static void ServeSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void OnHistoryChanged(WebKitBackForwardList* list, WebKitBackForwardListItem* added,
                               gpointer removed, gpointer self);
#if GTK_CHECK_VERSION(4, 0, 0)
  static void OnFrameMessage(WebKitUserContentManager* manager, JSCValue* report, gpointer self);
#else
  static void OnFrameMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                             gpointer self);
#endif
  static void OnUriChanged(WebKitWebView* view, GParamSpec*, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void OnInitializeWebExtensions(WebKitWebContext* context, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* failing_uri, GError* error,
                               gpointer self);
  // Whether `address` (the viewer's form) is one of the book's own pages.
  bool IsBookPage(const std::string& address) const;
  // Who asked for the navigation to `uri` (WebKit's form), as far as can be
  // told; consumes the viewer's own request or the reader's click it matches.
  navigation::NavigationRequester RequesterOf(WebKitNavigationAction* action, const std::string& uri);
  void ShowFindDialog();
  void OnMainLoadStarted();
  void OnMainLoadFinished();
  void ShowPrintPreview();
  void ShowPreviewWindow();
  static void OnFindChanged(GtkEditable* entry, gpointer self);
  static void OnFindActivate(GtkEntry* entry, gpointer self);
  static void OnFindResponse(GtkDialog* dialog, int response, gpointer self);
  static void OnFoundText(WebKitFindController* finder, guint count, gpointer self);
  static void OnFailedToFindText(WebKitFindController* finder, gpointer self);
  static void OnPreviewFinished(WebKitPrintOperation* operation, gpointer self);
  static void OnPrintClicked(GtkButton* button, gpointer self);
  static void OnPreviewHidden(GtkWidget* window, gpointer self);
  // The find dialog's entry's text.
  std::string FindText() const;
  std::string PreviewPdfPath() const;

  PageServer serve_page_;
  platform::GObjectHandle<WebKitWebContext> context_;
#if GTK_CHECK_VERSION(4, 0, 0)
  platform::GObjectHandle<WebKitNetworkSession> session_;
#endif
  platform::GObjectHandle<WebKitUserContentManager> content_;
  // The load filter while it compiles; empty once it holds.
  std::unique_ptr<LoadFilterCompile> load_filter_;
  std::string load_filter_failure_;
  platform::GObjectHandle<WebKitWebView> view_;
  bool has_document_ = false;  // a page has been committed to the view
  bool could_go_back_ = false;
  bool could_go_forward_ = false;
  // The find dialog, a top-level window this control destroys; its entry
  // and status line live in it.
  GtkWidget* find_dialog_ = nullptr;
  GtkWidget* find_entry_ = nullptr;
  GtkWidget* find_status_ = nullptr;
  platform::SignalConnection found_text_, failed_to_find_text_;
  platform::GObjectHandle<WebKitPrintOperation> preview_operation_;
  platform::SignalConnection preview_finished_;
  // A print preview's PDF, in a private folder, for as long as it is shown.
  std::unique_ptr<platform::PrivateFolder> preview_folder_;
  // The preview's window, a top-level window this control destroys.
  GtkWidget* preview_window_ = nullptr;
  platform::SignalConnection preview_hidden_;
  void DestroyPreviewWindow();
  // The view's and its context's handlers, cut when the control goes: the
  // view may outlive it inside its container for a moment.
  std::vector<platform::SignalConnection> connections_;
  std::string book_folder_;  // file:// address in book-folder mode, else empty
  std::string media_server_;  // the media server's base address, or empty
  bool load_redirected_ = false;  // the failed load just replaced by its real-case file
  std::string shown_address_;     // the last address of the view without a link command
  // The address of the document the main frame holds, from its commit on:
  // the page whose frames and scripts may be asking, and so the one whose
  // navigations are judged. A navigation under way leaves it as it is,
  // however soon WebKit reports the address it is going to (LocationURL),
  // for the page that started it runs until the new one commits.
  std::string committed_address_;
  std::string own_navigation_;    // what Navigate() last asked WebKit to load, until its decision
  // The page shown has held a frame of a page from elsewhere.
  bool outside_frames_ = false;
  // Links of the book's own pages the reader has just clicked, by address.
  struct BookClick {
    std::string uri;
    gint64 time;
  };
  std::vector<BookClick> book_clicks_;
  // The hits of a search on the page a result opened: asked for, that
  // page loading, or marked on it.
  enum class HitsState { kNone, kAwaitingLoad, kLoading, kShown };
  HitsState hits_state_ = HitsState::kNone;
  std::string hits_text_;
};

}  // namespace onebook::viewer
