// The web-process extension as the GTK 4 window carries it (the WebKitGTK
// 6.0 build, written out from the embedded bytes), loaded by a real
// WebKitGTK 6.0 web process: pages' "http://ebook/..." references reach the
// viewer's scheme, and the initialisation data (book folder, media server)
// reaches the extension.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gobject_handle.h"
#include "protocol/book_address.h"
#include "tests/gtk4/gtk4_test_support.h"
#include "tests/support/test_support.h"
#include "viewer/web_extension_folder.h"

namespace onebook::viewer {
namespace {

using platform::GObjectHandle;
using testing::TurnLoopUntil;

constexpr double kLoadSeconds = 20;

// A 1x1 GIF: a picture that loads.
const std::string kPicture("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                           "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                           43);
// kReportScript compares the computed colour with this exact text, spaces included; change one
// without the other and "style" is never reported.
constexpr const char* kStyle = "body { color: rgb(1, 2, 3) }";
// Reports into the title what loaded: the picture, the style sheet and the
// frame, each by its own handler.
constexpr const char* kReportScript =
    "<script>var seen = {};"
    "function report(what) { seen[what] = 1; document.title = Object.keys(seen).sort().join(' '); }"
    "window.addEventListener('load', function () {"
    "  if (getComputedStyle(document.body).color == 'rgb(1, 2, 3)') report('style'); });"
    "</script>";

std::string Lower(std::string text) {
  for (char& c : text) c = g_ascii_tolower(c);
  return text;
}

// One GTK 4 window holding one WebKitGTK 6.0 view whose context loads the
// extension, answers the viewer's scheme from `pages` and records what it
// was asked for.
class RewriterWindow {
 public:
  // `book_folder` is a file URI; it and `media_server` may be empty. The context is set up before
  // the view is made, because a web process takes its extension folder, data and sandbox from the
  // context when it starts.
  RewriterWindow(std::map<std::string, std::string> pages, const std::string& book_folder,
                 const std::string& media_server)
      : pages_(std::move(pages)) {
    context_ = GObjectHandle<WebKitWebContext>::Adopt(webkit_web_context_new());
    webkit_web_context_set_web_process_extensions_directory(context_.get(), extension_.path().c_str());
    webkit_web_context_set_web_process_extensions_initialization_user_data(
        context_.get(), g_variant_new("(ss)", book_folder.c_str(), media_server.c_str()));
    // WebKitGTK 6.0's web processes always run in a sandbox, where the
    // extension sees only the folders it is given: it reads the book
    // folder's names to find their real letter case.
    if (!book_folder.empty()) {
      // The sandbox wants a plain path, not a URI. TRUE mounts the folder read-only.
      char* path = g_filename_from_uri(book_folder.c_str(), nullptr, nullptr);
      webkit_web_context_add_path_to_sandbox(context_.get(), path, TRUE);
      g_free(path);
    }
    const std::string scheme(protocol::kViewerScheme);
    // `this` goes in as a bare pointer with no destroy callback: the object must stay at its
    // address for as long as the context may call Serve.
    webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), Serve, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    // An ephemeral session keeps nothing on disk, so no answer cached by an earlier run can
    // replace a request that a test expects to see.
    session_ = GObjectHandle<WebKitNetworkSession>::Adopt(webkit_network_session_new_ephemeral());

    // The context and the session can be given only at construction, hence g_object_new with
    // properties. The view starts with a floating reference, which gtk_window_set_child takes
    // over.
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "network-session", session_.get(), nullptr));
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 400, 300);
    gtk_window_set_child(window_, GTK_WIDGET(view_));
    gtk_window_present(window_);
  }
  // Runs before the members are released, so the window lets go of the view while session and
  // context still exist.
  ~RewriterWindow() { gtk_window_destroy(window_); }

  WebKitWebView* view() const { return view_; }
  // The lower-case paths asked of the viewer's scheme, in the order asked.
  const std::vector<std::string>& asked() const { return asked_; }

  // Compares the whole title, which is null until a page sets one. Reports arrive in varying
  // order, but the script sorts them: picture, frame, style still ends as "frame picture style".
  bool WaitForTitle(const std::string& title) {
    return TurnLoopUntil(
        [&] {
          const char* now = webkit_web_view_get_title(view_);
          return now != nullptr && title == now;
        },
        kLoadSeconds);
  }
  std::string title() const {
    const char* now = webkit_web_view_get_title(view_);
    return now != nullptr ? now : "";
  }

 private:
  // Runs on the main loop, so asked_ needs no lock and fills only while a test turns the loop. The
  // path is noted before the lookup, so requests that fail are recorded too.
  static void Serve(WebKitURISchemeRequest* request, gpointer self_pointer) {
    auto& self = *static_cast<RewriterWindow*>(self_pointer);
    std::string path = Lower(webkit_uri_scheme_request_get_path(request));
    self.asked_.push_back(path);
    auto page = self.pages_.find(path);
    if (page == self.pages_.end()) {
      GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not in the book", path.c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // The stream reads the bytes in place, with no copy and no free function: pages_ must stay
    // unchanged while a load is running.
    auto stream = GObjectHandle<GInputStream>::Adopt(
        g_memory_input_stream_new_from_data(page->second.data(), static_cast<gssize>(page->second.size()), nullptr));
    webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(page->second.size()), nullptr);
  }

  // Looked up by the lower-cased path: a key with a capital ASCII letter would never be found.
  std::map<std::string, std::string> pages_;
  std::vector<std::string> asked_;
  // Members are destroyed in reverse order, so the context goes before the folder it was told to
  // load from.
  WebExtensionFolder extension_;
  GObjectHandle<WebKitWebContext> context_;
  GObjectHandle<WebKitNetworkSession> session_;
  WebKitWebView* view_ = nullptr;  // held by the window
  GtkWindow* window_ = nullptr;    // held by GTK's list of windows until destroyed
};

TEST(PageAddressRewriterWebKit6, BookAddressesInAnyLetterCaseReachTheViewersScheme) {
  RewriterWindow window(
      {{"/index.htm", std::string("<html><head><link rel=stylesheet href='HTTP://EBOOK/style.css'>") + kReportScript +
                          "</head><body>"
                          "<img src='http://ebook/pic.gif' onload=\"report('picture')\">"
                          "<iframe src='http://Ebook/frame.htm' onload=\"report('frame')\"></iframe>"
                          "<a id=next href='http://ebook/second.htm'>next</a></body></html>"},
       {"/style.css", kStyle},
       {"/pic.gif", kPicture},
       {"/frame.htm", "<p>frame</p>"},
       {"/second.htm", "<title>second</title>"}},
      "", "");
  webkit_web_view_load_uri(window.view(), protocol::ToWebKitAddress("http://ebook/index.htm").c_str());
  ASSERT_TRUE(window.WaitForTitle("frame picture style")) << "title: " << window.title();
  // A set, since the order of the subresources is not fixed and repeats do not matter.
  // "/second.htm" must be absent: the link has not been followed yet.
  const std::set<std::string> asked(window.asked().begin(), window.asked().end());
  EXPECT_EQ(asked, (std::set<std::string>{"/index.htm", "/style.css", "/pic.gif", "/frame.htm"}));

  // A link the reader follows.
  webkit_web_view_evaluate_javascript(window.view(), "document.getElementById('next').click()", -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window.WaitForTitle("second")) << "title: " << window.title();
  EXPECT_EQ(window.asked().back(), "/second.htm");
}

// The page asks for "image001.gif" and "sub/look.css" while the disk holds "IMAGE001.GIF" and
// "SUB/LOOK.CSS". Where the file system tells case apart, they load only if the names are
// corrected, the directory's included.
TEST(PageAddressRewriterWebKit6, BookFolderPicturesAndStylesAreAskedUnderTheirRealNames) {
  onebook::testing::TemporaryFolder folder;
  const std::filesystem::path root = folder.path();
  onebook::testing::WriteTestFile(root / "page.htm",
                                  std::string("<html><head><link rel=stylesheet href='sub/look.css'>") +
                                      kReportScript +
                                      "</head><body><img src='image001.gif' onload=\"report('picture')\">"
                                      "</body></html>");
  onebook::testing::WriteTestFile(root / "IMAGE001.GIF", kPicture);
  onebook::testing::WriteTestFile(root / "SUB" / "LOOK.CSS", kStyle);
  const std::string folder_address = "file://" + root.string() + "/";

  // With no pages, the viewer's scheme answers with errors alone: a title of "picture style" means
  // that both files came from the folder.
  RewriterWindow window({}, folder_address, "");
  webkit_web_view_load_uri(window.view(), (folder_address + "page.htm").c_str());
  EXPECT_TRUE(window.WaitForTitle("picture style")) << "title: " << window.title();
}

// Stands in for the book's loopback server: records the request line of
// each connection and closes it.
class RequestRecorder {
 public:
  // Port 0 lets the system pick a free one, which is then read back from `bound`. Connections are
  // accepted on the main loop, so only while a test turns it.
  RequestRecorder() : service_(GObjectHandle<GSocketService>::Adopt(g_socket_service_new())) {
    auto loopback = GObjectHandle<GInetAddress>::Adopt(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    auto address = GObjectHandle<GSocketAddress>::Adopt(g_inet_socket_address_new(loopback.get(), 0));
    GSocketAddress* bound = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr))
      throw std::runtime_error("cannot listen on the loopback address");
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_signal_connect(service_.get(), "incoming", G_CALLBACK(OnIncoming), this);
    g_socket_service_start(service_.get());
  }
  ~RequestRecorder() { g_socket_service_stop(service_.get()); }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/s3cret/"; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  // The read holds up the main loop until the client's line has come. The line is null when the
  // connection ends without data, and nothing is recorded then. Lines are split at LF, so the "\r"
  // of an HTTP request line stays at the end of what is stored.
  static gboolean OnIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self) {
    auto input = GObjectHandle<GDataInputStream>::Adopt(
        g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection))));
    char* line = g_data_input_stream_read_line(input.get(), nullptr, nullptr, nullptr);
    if (line != nullptr) static_cast<RequestRecorder*>(self)->lines_.emplace_back(line);
    g_free(line);
    return TRUE;
  }

  GObjectHandle<GSocketService> service_;
  uint16_t port_ = 0;
  std::vector<std::string> lines_;
};

TEST(PageAddressRewriterWebKit6, SoundIsAskedOfTheMediaServer) {
  RequestRecorder server;
  RewriterWindow window({{"/index.htm", "<audio src='http://ebook/Chime.wav' preload=auto></audio>"}}, "",
                        server.base());
  webkit_web_view_load_uri(window.view(), protocol::ToWebKitAddress("http://ebook/index.htm").c_str());
  // No answer is ever sent, so the sound cannot play; the request itself is the result to wait
  // for.
  ASSERT_TRUE(TurnLoopUntil([&] { return !server.lines().empty(); }, kLoadSeconds));
  // rfind at position 0 tests the start of the line. The blank after the name rules out anything
  // appended to it, and the capital C must survive.
  EXPECT_EQ(server.lines().front().rfind("GET /s3cret/Chime.wav ", 0), 0u) << server.lines().front();
  // asked() holds lower-case paths, so this one spelling covers the name however it was written.
  for (const std::string& path : window.asked()) EXPECT_NE(path, "/chime.wav");
}

}  // namespace
}  // namespace onebook::viewer
