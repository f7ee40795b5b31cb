// Loaded by every web process of the viewer. Pages refer to the book as
// "http://ebook/...", which no network knows: each such request is turned
// into the viewer's own scheme before it leaves the web process, so that
// the viewer answers it from the book. Every other request goes on
// untouched.
#include <gmodule.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>

namespace {

constexpr char kBookPrefix[] = "http://ebook/";
constexpr char kViewerScheme[] = "ebook:";

bool StartsWithBookPrefix(const char* uri) {
  return uri != nullptr && g_ascii_strncasecmp(uri, kBookPrefix, std::strlen(kBookPrefix)) == 0;
}

gboolean OnSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (StartsWithBookPrefix(uri)) {
    // Keep everything after "http:", so host, path, query and fragment
    // reach the viewer as the page wrote them.
    std::string rewritten = std::string(kViewerScheme) + (uri + std::strlen("http:"));
    webkit_uri_request_set_uri(request, rewritten.c_str());
  }
  return FALSE;  // let the request go on
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
}
