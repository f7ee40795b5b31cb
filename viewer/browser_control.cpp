#include "viewer/browser_control.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "navigation/link_commands.h"
#include "protocol/address_lookup.h"
#include "protocol/book_address.h"
#include "protocol/content_type.h"
#include "protocol/notice_page.h"
#include "platform/gtk_compat.h"
#include "text/ascii.h"

namespace onebook::viewer {

namespace {

// The content type of the viewer's own notices (protocol/notice_page.h).
constexpr std::string_view kNoticeContentType = "text/html; charset=utf-8";

// The script world of the viewer's own frame script.
constexpr char kFrameWorld[] = "onebook";
// A reader's click on a link is good for the navigation it starts; these
// many at most are kept, for so many microseconds.
constexpr size_t kMaxBookClicks = 8;
constexpr gint64 kClickLifetime = 2 * G_USEC_PER_SEC;

}  // namespace

// The rules that keep the book's subresources to the book's own frames,
// compiled by WebKit (on a thread of its own, into a folder: it keeps a
// compiled filter on disk) while the window is being built. No page may
// load before they hold. A compile the control did not live to see
// finishes into an abandoned record, which the callback then frees.
struct BrowserControl::LoadFilterCompile {
  platform::GObjectHandle<WebKitUserContentFilterStore> store;
  bool done = false;
  bool abandoned = false;
  WebKitUserContentFilter* filter = nullptr;
  GError* error = nullptr;

  ~LoadFilterCompile() {
    if (filter != nullptr) webkit_user_content_filter_unref(filter);
    g_clear_error(&error);
  }

  static void OnSaved(GObject* from, GAsyncResult* result, gpointer data) {
    auto* compile = static_cast<LoadFilterCompile*>(data);
    compile->filter =
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(from), result, &compile->error);
    compile->done = true;
    if (compile->abandoned) std::unique_ptr<LoadFilterCompile> freed(compile);
  }
};

void BrowserControl::StartLoadFilter(const std::string& folder) {
  load_filter_ = std::make_unique<LoadFilterCompile>();
  load_filter_->store = platform::GObjectHandle<WebKitUserContentFilterStore>::Adopt(
      webkit_user_content_filter_store_new(folder.c_str()));
  const std::string rules = navigation::BookLoadRules();
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  webkit_user_content_filter_store_save(load_filter_->store.get(), "book-loads", source, nullptr,
                                        LoadFilterCompile::OnSaved, load_filter_.get());
  g_bytes_unref(source);
}

void BrowserControl::HoldLoadFilter() {
  if (!load_filter_failure_.empty()) throw std::runtime_error(load_filter_failure_);
  while (load_filter_ && !load_filter_->done) g_main_context_iteration(nullptr, TRUE);
  if (!load_filter_) return;  // held already (an event run while waiting may have got here first)
  std::unique_ptr<LoadFilterCompile> compile = std::move(load_filter_);
  if (compile->filter == nullptr) {
    // Our own rules: they compile, or this WebKit is not one the viewer
    // can keep the book from other pages with.
    load_filter_failure_ = std::string("the web view's content filter cannot be made: ") +
                           (compile->error != nullptr ? compile->error->message : "no filter");
    throw std::runtime_error(load_filter_failure_);
  }
  webkit_user_content_manager_add_filter(content_.get(), compile->filter);
}

using protocol::kViewerScheme;
using protocol::ToViewerAddress;
using protocol::ToWebKitAddress;

BrowserControl::BrowserControl(const std::string& extension_folder, const std::string& page_folder,
                               PageServer serve_page)
    : serve_page_(std::move(serve_page)) {
  // An ephemeral context: a book leaves no cache, cookies or storage behind
  // under the reader's home.
#if GTK_CHECK_VERSION(4, 0, 0)
  // WebKitGTK 6.0 keeps what a session stores in its network session.
  context_ = platform::GObjectHandle<WebKitWebContext>::Adopt(webkit_web_context_new());
  session_ = platform::GObjectHandle<WebKitNetworkSession>::Adopt(webkit_network_session_new_ephemeral());
  webkit_web_context_set_web_process_extensions_directory(context_.get(), extension_folder.c_str());
  connections_.push_back(platform::Connect(context_.get(), "initialize-web-process-extensions",
                                           G_CALLBACK(OnInitializeWebExtensions), this));
#else
  context_ = platform::GObjectHandle<WebKitWebContext>::Adopt(webkit_web_context_new_ephemeral());
  webkit_web_context_set_web_extensions_directory(context_.get(), extension_folder.c_str());
  connections_.push_back(
      platform::Connect(context_.get(), "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions), this));
#endif
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // WebKitGTK 6.0 always runs its page processes in a sandbox that shows
  // them only the folders it was given before the first of them started,
  // which making the view below does; WebKit ends the program on a folder
  // given later.
  if (!page_folder.empty()) webkit_web_context_add_path_to_sandbox(context_.get(), page_folder.c_str(), TRUE);
  // WebKit cannot take a scheme back, and a view may outlive this object
  // for a moment: requests find their control through the view that made
  // them, so a request that comes late finds none.
  webkit_web_context_register_uri_scheme(context_.get(), kViewerScheme.data(), ServeSchemeRequest, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  // Secure and CORS-enabled, or pages could not fetch() their own book.
  webkit_security_manager_register_uri_scheme_as_secure(security, kViewerScheme.data());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kViewerScheme.data());

  // WebKit reports the main document's load only, and never says which
  // frame asked for a navigation: a script of the viewer's in every frame
  // tells what WebKit does not. It runs in a script world of its own, whose
  // message handler no page can reach, so a page can neither forge its
  // reports nor see it. Each frame tells when its document starts and when
  // it has loaded, the main frame when its document starts; every frame
  // tells when the reader clicks a link in it.
  auto content = platform::GObjectHandle<WebKitUserContentManager>::Adopt(webkit_user_content_manager_new());
  WebKitUserScript* frame_script = webkit_user_script_new_for_world(
      "(() => {"
      "  const post = (kind, value) =>"
      "    window.webkit.messageHandlers.onebookFrame.postMessage([kind, location.href, value]);"
      "  if (window !== window.top) {"
      "    post('document', '');"
      "    addEventListener('load', () => post('load', ''));"
      "  } else {"
      "    post('shown', '');"
      "  }"
      "  addEventListener('click', event => {"
      "    if (!event.isTrusted || !(event.target instanceof Element)) return;"
      "    const link = event.target.closest('a[href], area[href]');"
      "    if (link && typeof link.href === 'string') post('click', link.href);"
      "  }, true);"
      "})();",
      WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kFrameWorld, nullptr,
      nullptr);
  webkit_user_content_manager_add_script(content.get(), frame_script);
  webkit_user_script_unref(frame_script);
#if GTK_CHECK_VERSION(4, 0, 0)
  webkit_user_content_manager_register_script_message_handler(content.get(), "onebookFrame", kFrameWorld);
#else
  webkit_user_content_manager_register_script_message_handler_in_world(content.get(), "onebookFrame", kFrameWorld);
#endif
  connections_.push_back(
      platform::Connect(content.get(), "script-message-received::onebookFrame", G_CALLBACK(OnFrameMessage), this));
  content_ = std::move(content);
  // A store folder of each control's own: a compile may outlive the
  // control that started it, and must not meet the next control's in one
  // file.
  static int controls_made = 0;
  StartLoadFilter(extension_folder + "/content-filter-" + std::to_string(++controls_made));

#if GTK_CHECK_VERSION(4, 0, 0)
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "network-session",
                                            session_.get(), "user-content-manager", content_.get(), nullptr));
#else
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                            "user-content-manager", content_.get(), nullptr));
#endif
  // Keep a reference of our own: the container that will hold the widget
  // takes the floating one.
  view_ = platform::GObjectHandle<WebKitWebView>::Share(WEBKIT_WEB_VIEW(view));
  LiveControls()[view_.get()] = this;
  connections_.push_back(platform::Connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this));
  connections_.push_back(platform::Connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this));
  connections_.push_back(platform::Connect(view, "create", G_CALLBACK(OnCreate), this));
  connections_.push_back(platform::Connect(view, "load-failed", G_CALLBACK(OnLoadFailed), this));
  connections_.push_back(platform::Connect(view, "notify::uri", G_CALLBACK(OnUriChanged), this));
  connections_.push_back(platform::Connect(webkit_web_view_get_back_forward_list(WEBKIT_WEB_VIEW(view)), "changed",
                                           G_CALLBACK(OnHistoryChanged), this));
}

std::map<WebKitWebView*, BrowserControl*>& BrowserControl::LiveControls() {
  static std::map<WebKitWebView*, BrowserControl*> controls;
  return controls;
}

BrowserControl::~BrowserControl() {
  LiveControls().erase(view_.get());
  if (load_filter_ && !load_filter_->done) {
    load_filter_->abandoned = true;
    static_cast<void>(load_filter_.release());  // freed by its callback
  }
  // The view may outlive this object inside its container for a moment:
  // nothing of it may call back into us.
  connections_.clear();
  preview_finished_.reset();
  found_text_.reset();
  failed_to_find_text_.reset();
  DestroyPreviewWindow();
  if (find_dialog_ != nullptr) platform::DestroyWindow(find_dialog_);
  webkit_web_view_stop_loading(view_.get());
}

void BrowserControl::ServeSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  auto found = LiveControls().find(webkit_uri_scheme_request_get_web_view(request));
  BrowserControl* control = found == LiveControls().end() ? nullptr : found->second;
  if (control == nullptr) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_CLOSED, "the page's window has closed");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::string address = ToViewerAddress(webkit_uri_scheme_request_get_uri(request));
  std::optional<protocol::ServedPage> page;
  bool out_of_memory = false;
  // Only the book's own pages read the book: a page from elsewhere that
  // says who it is gets nothing.
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  auto header = [asked](const char* name) {
    const char* value = asked != nullptr ? soup_message_headers_get_one(asked, name) : nullptr;
    return std::string(value != nullptr ? value : "");
  };
  bool may_read = navigation::MayReadBook(header("Origin"), header("Referer"), control->book_folder_);
  try {
    if (control->serve_page_ && may_read) page = control->serve_page_(address);
  } catch (const std::bad_alloc&) {
    out_of_memory = true;  // the request fails; the viewer goes on
  }
  if (!page) {
    GError* error = g_error_new(G_IO_ERROR, out_of_memory ? G_IO_ERROR_NO_SPACE : G_IO_ERROR_NOT_FOUND,
                                out_of_memory ? "no memory to serve %s" : "%s is not served here",
                                address.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  gsize size = page->bytes.size();
  GBytes* bytes = g_bytes_new(page->bytes.data(), size);
  auto stream = platform::GObjectHandle<GInputStream>::Adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  auto response = platform::GObjectHandle<WebKitURISchemeResponse>::Adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  // A page the book does not hold is answered as the web answers one: the
  // notice shows in the page's place, and a picture or script asked for so
  // simply fails.
  std::string type = page->missing ? std::string(kNoticeContentType)
                                   : protocol::ContentTypeForName(webkit_uri_scheme_request_get_path(request));
  if (page->missing) webkit_uri_scheme_response_set_status(response.get(), protocol::kNotFoundStatus, nullptr);
  if (!type.empty()) webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // Pages address the book both as http://ebook/ and, once rewritten, in
  // the viewer's scheme: to the web view these are two origins, and a
  // page's fetch() of its own book must not be refused for it. The answer
  // names the book's origin, and so no other.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", navigation::BookOrigin().c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean BrowserControl::OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* control = static_cast<BrowserControl*>(self);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string address = ToViewerAddress(uri);
  bool from_book = navigation::ComesFromTheBook(control->RequesterOf(action, uri));
  bool cancel = false;
  if (control->BeforeNavigate2) control->BeforeNavigate2(address, from_book, cancel);
  if (cancel) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // The viewer has one window: a link of the book's meant for a new one
    // opens here; any other request for one is refused.
    webkit_policy_decision_ignore(decision);
    if (navigation::OpensInTheView(address, control->book_folder_, from_book))
      webkit_web_view_load_uri(view, ToWebKitAddress(address).c_str());
    return TRUE;
  }
  return FALSE;
}

bool BrowserControl::IsBookPage(const std::string& address) const {
  return navigation::IsBookOwnPage(address, book_folder_);
}

navigation::NavigationRequester BrowserControl::RequesterOf(WebKitNavigationAction* action, const std::string& uri) {
  navigation::NavigationRequester requester;
  requester.viewer = !own_navigation_.empty() && text::EqualIgnoringAsciiCase(own_navigation_, uri);
  if (requester.viewer) own_navigation_.clear();
  WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  requester.history = type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD || type == WEBKIT_NAVIGATION_TYPE_RELOAD ||
                      type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
  // A click is good for the navigation it starts, which follows at once.
  const gint64 now = g_get_monotonic_time();
  std::erase_if(book_clicks_, [now](const BookClick& click) { return now - click.time > kClickLifetime; });
  auto click = std::find_if(book_clicks_.begin(), book_clicks_.end(),
                            [&uri](const BookClick& candidate) { return candidate.uri == uri; });
  requester.book_click = click != book_clicks_.end();
  if (requester.book_click) book_clicks_.erase(click);
  requester.shown_page_is_book = IsBookPage(committed_address_);
  requester.outside_frames = outside_frames_;
  return requester;
}

void BrowserControl::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* control = static_cast<BrowserControl*>(self);
  if (event == WEBKIT_LOAD_STARTED) control->OnMainLoadStarted();
  if (event == WEBKIT_LOAD_COMMITTED) {
    // A new document in the main frame: its frames are still to come.
    // WebKit reports its address now, or the viewer's own navigation asked
    // for since, which the document itself corrects as it starts.
    const char* uri = webkit_web_view_get_uri(view);
    control->committed_address_ = ToViewerAddress(uri != nullptr ? uri : "");
    control->has_document_ = true;
    control->outside_frames_ = false;
    control->book_clicks_.clear();
  }
  if (event == WEBKIT_LOAD_FINISHED && control->load_redirected_) {
    // The end of the load that failed for its letter case: the real file's
    // load follows, and it is that one that completes.
    control->load_redirected_ = false;
    return;
  }
  if (event == WEBKIT_LOAD_FINISHED) control->OnMainLoadFinished();
  if (event == WEBKIT_LOAD_FINISHED && control->DocumentComplete) {
    const char* uri = webkit_web_view_get_uri(view);
    control->DocumentComplete(ToViewerAddress(uri ? uri : ""));
  }
}

void BrowserControl::OnHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                      gpointer self) {
  auto* control = static_cast<BrowserControl*>(self);
  bool back = webkit_web_view_can_go_back(control->view_.get());
  bool forward = webkit_web_view_can_go_forward(control->view_.get());
  if (!control->CommandStateChange) return;
  if (back != control->could_go_back_) control->CommandStateChange(2, back);
  if (forward != control->could_go_forward_) control->CommandStateChange(1, forward);
  control->could_go_back_ = back;
  control->could_go_forward_ = forward;
}

namespace {

// Item `index` of a frame report, a JavaScript array of strings.
std::string ReportItem(JSCValue* report, guint index) {
  auto item = platform::GObjectHandle<JSCValue>::Adopt(jsc_value_object_get_property_at_index(report, index));
  if (!jsc_value_is_string(item.get())) return {};
  char* text = jsc_value_to_string(item.get());
  std::string value(text);
  g_free(text);
  return value;
}

}  // namespace

#if GTK_CHECK_VERSION(4, 0, 0)
void BrowserControl::OnFrameMessage(WebKitUserContentManager*, JSCValue* report, gpointer self) {
  auto* control = static_cast<BrowserControl*>(self);
#else
void BrowserControl::OnFrameMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* control = static_cast<BrowserControl*>(self);
  JSCValue* report = webkit_javascript_result_get_js_value(result);
#endif
  if (!jsc_value_is_array(report)) return;
  const std::string kind = ReportItem(report, 0);
  const std::string frame = ToViewerAddress(ReportItem(report, 1));
  if (kind == "shown") {
    // Only ever towards "not the book's": a report that comes late from a
    // document gone can make the viewer deaf to the page shown, never
    // let a page from elsewhere speak for the book.
    if (navigation::IsOutsideDocument(frame, control->book_folder_)) control->committed_address_ = frame;
  } else if (kind == "document") {
    if (navigation::IsOutsideDocument(frame, control->book_folder_)) control->outside_frames_ = true;
  } else if (kind == "load") {
    if (control->DocumentComplete) control->DocumentComplete(frame);
  } else if (kind == "click" && control->IsBookPage(frame)) {
    if (control->book_clicks_.size() == kMaxBookClicks) control->book_clicks_.erase(control->book_clicks_.begin());
    control->book_clicks_.push_back({ReportItem(report, 2), g_get_monotonic_time()});
  }
}

void BrowserControl::OnUriChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
  const char* uri = webkit_web_view_get_uri(view);
  std::string address = ToViewerAddress(uri != nullptr ? uri : "");
  if (!navigation::DecideLinkAddress(address).is_command)
    static_cast<BrowserControl*>(self)->shown_address_ = std::move(address);
}

GtkWidget* BrowserControl::OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  // window.open: no second window. Returning the same view would crash
  // WebKit; null refuses cleanly.
  return nullptr;
}

void BrowserControl::SetBookFolder(const std::string& folder_address) {
  book_folder_ = folder_address;
  OnInitializeWebExtensions(context_.get(), this);
}

void BrowserControl::SetMediaServer(const std::string& base_address) {
  media_server_ = base_address;
  OnInitializeWebExtensions(context_.get(), this);
}

void BrowserControl::OnInitializeWebExtensions(WebKitWebContext* context, gpointer self) {
  // Each web process is told the book folder as it starts, so that its
  // extension can correct the letter case of the book's files, and where
  // the book's sound and films are served.
  auto* control = static_cast<BrowserControl*>(self);
  GVariant* data = g_variant_new("(ss)", control->book_folder_.c_str(), control->media_server_.c_str());
#if GTK_CHECK_VERSION(4, 0, 0)
  webkit_web_context_set_web_process_extensions_initialization_user_data(context, data);
#else
  webkit_web_context_set_web_extensions_initialization_user_data(context, data);
#endif
}

gboolean BrowserControl::OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                      gpointer self) {
  auto* control = static_cast<BrowserControl*>(self);
  // The page shown stays; it is not the one the hits were meant for.
  if (control->hits_state_ == HitsState::kLoading) control->HideHits();
  if (control->book_folder_.empty() || failing_uri == nullptr) return FALSE;
  // A page of the book folder asked for in another letter case than its
  // file: load the file instead of showing an error.
  if (std::optional<std::string> real = protocol::RealCaseAddress(control->book_folder_, failing_uri)) {
    control->load_redirected_ = true;
    webkit_web_view_load_uri(view, real->c_str());
    return TRUE;
  }
  // A page the book does not hold: say so in its place, as memory mode
  // does. A load stopped or refused (a link command) is no missing page.
  if (error != nullptr && (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                           error->domain == WEBKIT_POLICY_ERROR || navigation::IsCommandAddress(failing_uri)))
    return FALSE;
  std::optional<std::string> missing = protocol::MissingFolderPage(control->book_folder_, failing_uri);
  if (!missing) return FALSE;
  webkit_web_view_load_alternate_html(view, protocol::MissingPageNotice(*missing).c_str(), failing_uri, failing_uri);
  return TRUE;
}

void BrowserControl::Navigate(const std::string& address) {
  try {
    HoldLoadFilter();
  } catch (const std::runtime_error&) {
    return;  // no page loads without the filter; the window's start reported why
  }
  own_navigation_ = ToWebKitAddress(address);
  webkit_web_view_load_uri(view_.get(), own_navigation_.c_str());
}

void BrowserControl::GoBack() { webkit_web_view_go_back(view_.get()); }
void BrowserControl::GoForward() { webkit_web_view_go_forward(view_.get()); }
void BrowserControl::Refresh() { webkit_web_view_reload(view_.get()); }
void BrowserControl::Stop() { webkit_web_view_stop_loading(view_.get()); }
bool BrowserControl::Busy() const { return webkit_web_view_is_loading(view_.get()); }

std::string BrowserControl::LocationURL() const {
  const char* uri = webkit_web_view_get_uri(view_.get());
  std::string address = ToViewerAddress(uri != nullptr ? uri : "");
  return navigation::DecideLinkAddress(address).is_command ? shown_address_ : address;
}

bool BrowserControl::HasDocument() const { return has_document_; }

double BrowserControl::ZoomLevel() const { return webkit_web_view_get_zoom_level(view_.get()); }

void BrowserControl::SetZoomLevel(double level) { webkit_web_view_set_zoom_level(view_.get(), level); }

void BrowserControl::SetDefaultCharset(const std::string& charset) {
  webkit_settings_set_default_charset(webkit_web_view_get_settings(view_.get()), charset.c_str());
}

void BrowserControl::UIActivate() { gtk_widget_grab_focus(GTK_WIDGET(view_.get())); }

void BrowserControl::ExecDocumentCommand(CommandGroup group, int command) {
  if (!HasDocument()) return;
  if (group == CommandGroup::kNone && command == kPrintPreviewCommand) ShowPrintPreview();
  if (group == CommandGroup::kBrowser && command == kFindCommand) ShowFindDialog();
}

}  // namespace onebook::viewer
