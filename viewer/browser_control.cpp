#include "viewer/browser_control.h"

#include <glib/gstdio.h>

#include <cstring>

#include "platform/real_case_address.h"
#include "protocol/book_address.h"
#include "protocol/content_type.h"

namespace onebook::viewer {

using protocol::kViewerScheme;
using protocol::ToViewerAddress;
using protocol::ToWebKitAddress;

BrowserControl::BrowserControl(const std::string& extension_folder, PageServer serve_page)
    : serve_page_(std::move(serve_page)) {
  // An ephemeral context: a book leaves no cache, cookies or storage behind
  // under the reader's home.
  context_ = platform::GObjectHandle<WebKitWebContext>::Adopt(webkit_web_context_new_ephemeral());
  webkit_web_context_set_web_extensions_directory(context_.get(), extension_folder.c_str());
  g_signal_connect(context_.get(), "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions), this);
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // WebKit cannot take a scheme back, and a view may outlive this object
  // for a moment: requests find their control through the view that made
  // them, so a request that comes late finds none.
  webkit_web_context_register_uri_scheme(context_.get(), kViewerScheme.data(), ServeSchemeRequest, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  // Secure and CORS-enabled, or pages could not fetch() their own book.
  webkit_security_manager_register_uri_scheme_as_secure(security, kViewerScheme.data());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kViewerScheme.data());

  // WebKit reports the main document's load only; each frame says for
  // itself when it has loaded, through a script run in every frame.
  auto content = platform::GObjectHandle<WebKitUserContentManager>::Adopt(webkit_user_content_manager_new());
  WebKitUserScript* frame_script = webkit_user_script_new(
      "if (window !== window.top) addEventListener('load', () =>"
      " window.webkit.messageHandlers.onebookFrameComplete.postMessage(location.href));",
      WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), frame_script);
  webkit_user_script_unref(frame_script);
  webkit_user_content_manager_register_script_message_handler(content.get(), "onebookFrameComplete");
  g_signal_connect(content.get(), "script-message-received::onebookFrameComplete",
                   G_CALLBACK(OnFrameComplete), this);
  content_ = std::move(content);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                            "user-content-manager", content_.get(), nullptr));
  // Keep a reference of our own: the container that will hold the widget
  // takes the floating one.
  view_ = platform::GObjectHandle<WebKitWebView>::Share(WEBKIT_WEB_VIEW(view));
  LiveControls()[view_.get()] = this;
  widget_ = Gtk::manage(Glib::wrap(view));
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(webkit_web_view_get_back_forward_list(WEBKIT_WEB_VIEW(view)), "changed",
                   G_CALLBACK(OnHistoryChanged), this);
}

std::map<WebKitWebView*, BrowserControl*>& BrowserControl::LiveControls() {
  static std::map<WebKitWebView*, BrowserControl*> controls;
  return controls;
}

BrowserControl::~BrowserControl() {
  LiveControls().erase(view_.get());
  if (preview_operation_) g_signal_handlers_disconnect_by_data(preview_operation_.get(), this);
  if (find_status_ != nullptr)
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(view_.get()), find_status_);
  // The view may outlive this object inside its container for a moment:
  // nothing of it may call back into us.
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view_.get()), this);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  g_signal_handlers_disconnect_by_data(context_.get(), this);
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
  std::optional<std::string> page;
  bool out_of_memory = false;
  try {
    if (control->serve_page_) page = control->serve_page_(address);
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
  gsize size = page->size();
  GBytes* bytes = g_bytes_new(page->data(), size);
  auto stream = platform::GObjectHandle<GInputStream>::Adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  auto response = platform::GObjectHandle<WebKitURISchemeResponse>::Adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  std::string type = protocol::ContentTypeForName(webkit_uri_scheme_request_get_path(request));
  if (!type.empty()) webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // Pages address the book both as http://ebook/ and, once rewritten, in
  // the viewer's scheme: to the web view these are two origins, and a
  // page's fetch() of its own book must not be refused for it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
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
  bool cancel = false;
  if (control->BeforeNavigate2) control->BeforeNavigate2(ToViewerAddress(uri), cancel);
  if (cancel) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // The viewer has one window: a link meant for a new one opens here.
    webkit_policy_decision_ignore(decision);
    webkit_web_view_load_uri(view, ToWebKitAddress(ToViewerAddress(uri)).c_str());
    return TRUE;
  }
  return FALSE;
}

void BrowserControl::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* control = static_cast<BrowserControl*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) control->has_document_ = true;
  if (event == WEBKIT_LOAD_FINISHED && control->load_redirected_) {
    // The end of the load that failed for its letter case: the real file's
    // load follows, and it is that one that completes.
    control->load_redirected_ = false;
    return;
  }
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

void BrowserControl::OnFrameComplete(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                     gpointer self) {
  auto* control = static_cast<BrowserControl*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!control->DocumentComplete || !jsc_value_is_string(value)) return;
  char* uri = jsc_value_to_string(value);
  std::string address = ToViewerAddress(uri);
  g_free(uri);
  control->DocumentComplete(address);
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

void BrowserControl::OnInitializeWebExtensions(WebKitWebContext* context, gpointer self) {
  // Each web process is told the book folder as it starts, so that its
  // extension can correct the letter case of the book's files.
  auto* control = static_cast<BrowserControl*>(self);
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string(control->book_folder_.c_str()));
}

gboolean BrowserControl::OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError*,
                                      gpointer self) {
  // A page of the book folder asked for in another letter case than its
  // file: load the file instead of showing an error.
  auto* control = static_cast<BrowserControl*>(self);
  if (control->book_folder_.empty() || failing_uri == nullptr) return FALSE;
  std::optional<std::string> real = platform::RealCaseAddress(control->book_folder_, failing_uri);
  if (!real) return FALSE;
  control->load_redirected_ = true;
  webkit_web_view_load_uri(view, real->c_str());
  return TRUE;
}

void BrowserControl::Navigate(const std::string& address) {
  webkit_web_view_load_uri(view_.get(), ToWebKitAddress(address).c_str());
}

void BrowserControl::GoBack() { webkit_web_view_go_back(view_.get()); }
void BrowserControl::GoForward() { webkit_web_view_go_forward(view_.get()); }
void BrowserControl::Refresh() { webkit_web_view_reload(view_.get()); }
void BrowserControl::Stop() { webkit_web_view_stop_loading(view_.get()); }
bool BrowserControl::Busy() const { return webkit_web_view_is_loading(view_.get()); }

std::string BrowserControl::LocationURL() const {
  const char* uri = webkit_web_view_get_uri(view_.get());
  return uri ? ToViewerAddress(uri) : std::string();
}

bool BrowserControl::HasDocument() const { return has_document_; }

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
