// Loaded by every web process of the viewer. Pages refer to the book as
// "http://ebook/...", which no network knows: each such request is turned
// into the viewer's own scheme before it leaves the web process, so that
// the viewer answers it from the book. Every other request goes on
// untouched.
//
// The viewer passes two addresses as the extension's initialisation data.
// In book-folder mode, the book folder's: a picture, style sheet or frame
// there whose address differs from the extracted file's name in letter case
// only is asked for under the file's real name. In memory mode, when the
// book holds sound or films, its loopback server's: WebKit's media player
// reads http only, so it is sent there for them (protocol/media_address.h).
//
// The same source is built twice: for WebKitGTK 4.1 (GTK 3) and, with
// ONEBOOK_WEBKIT6 defined, for WebKitGTK 6.0 (GTK 4). Only the extension's
// type and the entry point's name differ; "send-request" and the page are
// the same in both.
#include <gmodule.h>
#ifdef ONEBOOK_WEBKIT6
#include <webkit/webkit-web-process-extension.h>
using Extension = WebKitWebProcessExtension;
#define ONEBOOK_EXTENSION_ENTRY webkit_web_process_extension_initialize_with_user_data
#else
#include <webkit2/webkit-web-extension.h>
using Extension = WebKitWebExtension;
#define ONEBOOK_EXTENSION_ENTRY webkit_web_extension_initialize_with_user_data
#endif

#include <cstring>
#include <string>

#include "protocol/address_lookup.h"
#include "protocol/book_address.h"
#include "protocol/media_address.h"

namespace {

// The book folder's file:// address, ending with "/"; empty in memory mode.
std::string g_book_folder;
// "http://127.0.0.1:PORT/SECRET/" of the server of the book's sound and
// films; empty when there is none.
std::string g_media_server;

gboolean OnSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri == nullptr) return FALSE;
  if (auto media = onebook::protocol::MediaServerAddress(uri, g_media_server)) {
    webkit_uri_request_set_uri(request, media->c_str());
  } else if (onebook::protocol::IsBookAddress(uri)) {
    webkit_uri_request_set_uri(request, onebook::protocol::ToWebKitAddress(uri).c_str());
  } else if (!g_book_folder.empty()) {
    // The page's own document is the viewer's to correct: rewriting a
    // main-frame load here stalls it.
    const char* page_uri = webkit_web_page_get_uri(page);
    if (page_uri != nullptr && std::strcmp(page_uri, uri) == 0) return FALSE;
    if (auto real = onebook::protocol::RealCaseAddress(g_book_folder, uri))
      webkit_uri_request_set_uri(request, real->c_str());
  }
  return FALSE;  // let the request go on
}

void OnPageCreated(Extension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
}

}  // namespace

// The name WebKit looks up when it loads the module.
extern "C" G_MODULE_EXPORT void ONEBOOK_EXTENSION_ENTRY(Extension* extension, const GVariant* user_data) {
  auto* data = const_cast<GVariant*>(user_data);
  if (data != nullptr && g_variant_is_of_type(data, G_VARIANT_TYPE("(ss)"))) {
    const char* folder = nullptr;
    const char* media = nullptr;
    g_variant_get(data, "(&s&s)", &folder, &media);
    g_book_folder = folder;
    g_media_server = media;
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
}
