// The start-up baseline the GTK 4 window is measured against: the least a
// program can do to show a folder's page in WebKitGTK 6.0 the way the
// viewer does. One GTK 4 window holding one web view with an ephemeral
// network session, the folder's files read into memory and served through a
// custom scheme; the program exits as soon as the first page has finished
// loading. The GTK 3 twin is bare_webkit_window.cpp.
//
//   onebook_bare_webkit6_window FOLDER [PAGE]     (PAGE defaults to index.htm)
//
// Exit status 0 when the page and what it asked for were served, 1 when
// anything failed, so that a measurement never times a broken load.
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/gobject_handle.h"

namespace {

constexpr const char* kScheme = "ebook";
// The viewer opens its book in a window of the size the sample asks for.
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 700;

std::string UpperCase(std::string text) {
  for (char& c : text) c = g_ascii_toupper(c);
  return text;
}

// Every regular file under `root`, keyed by its upper-case relative path:
// pages name their files in any letter case, as they may in a book.
std::map<std::string, std::string> ReadFolder(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + entry.path().string());
    files.emplace(UpperCase(entry.path().lexically_relative(root).generic_string()), std::move(bytes));
  }
  if (files.empty()) throw std::runtime_error("no files in " + root.string());
  return files;
}

const char* ContentType(std::string_view name) {
  static constexpr struct {
    std::string_view extension;
    const char* type;
  } kTypes[] = {{".HTM", "text/html"}, {".HTML", "text/html"}, {".CSS", "text/css"},
                {".PNG", "image/png"}, {".GIF", "image/gif"},  {".JPG", "image/jpeg"},
                {".BMP", "image/bmp"}, {".TXT", "text/plain"}};
  for (const auto& known : kTypes)
    if (name.ends_with(known.extension)) return known.type;
  return nullptr;  // WebKit sniffs
}

struct LoadState {
  GMainLoop* loop = nullptr;
  std::map<std::string, std::string> files;
  int served = 0;
  int refused = 0;
  bool failed = false;
  bool finished = false;
};

void ServeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto& state = *static_cast<LoadState*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  char* unescaped = g_uri_unescape_string(path != nullptr ? path : "", nullptr);
  std::string name = UpperCase(unescaped != nullptr ? unescaped : "");
  g_free(unescaped);
  if (name.starts_with('/')) name.erase(0, 1);

  auto file = state.files.find(name);
  if (file == state.files.end()) {
    ++state.refused;
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not in the folder", name.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  ++state.served;
  // The map outlives the view, so the stream may borrow the bytes.
  auto stream = onebook::platform::GObjectHandle<GInputStream>::Adopt(
      g_memory_input_stream_new_from_data(file->second.data(), static_cast<gssize>(file->second.size()), nullptr));
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(file->second.size()),
                                   ContentType(name));
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto& state = *static_cast<LoadState*>(data);
  state.finished = true;
  g_main_loop_quit(state.loop);
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  std::cerr << "bare_webkit6_window: " << uri << ": " << error->message << '\n';
  static_cast<LoadState*>(data)->failed = true;
  return FALSE;  // FINISHED follows and ends the run
}

int Run(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: onebook_bare_webkit6_window FOLDER [PAGE]\n";
    return 2;
  }
  LoadState state;
  state.files = ReadFolder(argv[1]);
  std::string page = argc > 2 ? argv[2] : "index.htm";

  if (!gtk_init_check()) throw std::runtime_error("no display");
  auto loop = std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)>(g_main_loop_new(nullptr, FALSE),
                                                                         g_main_loop_unref);
  state.loop = loop.get();
  auto context = onebook::platform::GObjectHandle<WebKitWebContext>::Adopt(webkit_web_context_new());
  webkit_web_context_register_uri_scheme(context.get(), kScheme, ServeRequest, &state, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context.get()),
                                                        kScheme);
  auto session =
      onebook::platform::GObjectHandle<WebKitNetworkSession>::Adopt(webkit_network_session_new_ephemeral());

  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "network-session", session.get(), nullptr));
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), &state);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), &state);

  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, "bare WebKitGTK 6.0 window");
  gtk_window_set_default_size(window, kWindowWidth, kWindowHeight);
  gtk_window_set_child(window, view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), (std::string(kScheme) + "://ebook/" + page).c_str());
  gtk_window_present(window);
  g_main_loop_run(loop.get());
  gtk_window_destroy(window);

  if (!state.finished || state.failed || state.served == 0 || state.refused != 0) {
    std::cerr << "bare_webkit6_window: the page did not load cleanly (" << state.served << " served, "
              << state.refused << " refused)\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "bare_webkit6_window: " << error.what() << '\n';
    return 1;
  }
}
