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

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/viewer_start/bare_window_folder.h"
#include "platform/gobject_handle.h"

namespace {

using namespace onebook::bench;

struct LoadState {
  GMainLoop* loop = nullptr;
  ServedFolder folder;
  bool failed = false;
  bool finished = false;
};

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
  state.folder.files = ReadFolder(argv[1]);
  std::string page = argc > 2 ? argv[2] : "index.htm";

  if (!gtk_init_check()) throw std::runtime_error("no display");
  auto loop = std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)>(g_main_loop_new(nullptr, FALSE),
                                                                         g_main_loop_unref);
  state.loop = loop.get();
  auto context = onebook::platform::GObjectHandle<WebKitWebContext>::Adopt(webkit_web_context_new());
  webkit_web_context_register_uri_scheme(context.get(), kScheme, ServeFromFolder, &state.folder, nullptr);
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

  if (!state.finished || state.failed || state.folder.served == 0 || state.folder.refused != 0) {
    std::cerr << "bare_webkit6_window: the page did not load cleanly (" << state.folder.served << " served, "
              << state.folder.refused << " refused)\n";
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
