// The start-up baseline the viewer is measured against: the least a program
// can do to show a folder's page in WebKitGTK the way the viewer does. One
// GTK window holding one web view in an ephemeral web context, the
// folder's files read into memory and served through a custom scheme; the
// program exits as soon as the first page has finished loading.
//
//   onebook_bare_webkit_window [--content-filter] [--frame-script] FOLDER [PAGE]
//                                                  (PAGE defaults to index.htm)
//
// The two options add, one at a time, what the viewer's web view carries
// beyond this: the content filter of the book's loads, compiled before the
// first load as the viewer does, and a script in a script world of its own
// in every frame, reporting to the program. Timed beside the plain window,
// they tell what each costs the start.
//
// Exit status 0 when the page and what it asked for were served, 1 when
// anything failed, so that a measurement never times a broken load.
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "navigation/request_origin.h"
#include "bench/viewer_start/bare_window_folder.h"
#include "platform/gobject_handle.h"

namespace {

using namespace onebook::bench;

struct LoadState {
  ServedFolder folder;
  bool failed = false;
  bool finished = false;
};

// Compiles the book's load filter into `folder` and adds it to `content`,
// waiting for the compiler as the viewer does before its first load.
void AddContentFilter(WebKitUserContentManager* content, const std::string& folder) {
  struct Compiled {
    bool done = false;
    WebKitUserContentFilter* filter = nullptr;
  } compiled;
  auto store = onebook::platform::GObjectHandle<WebKitUserContentFilterStore>::Adopt(
      webkit_user_content_filter_store_new(folder.c_str()));
  const std::string rules = onebook::navigation::BookLoadRules();
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  webkit_user_content_filter_store_save(
      store.get(), "book-loads", source, nullptr,
      +[](GObject* from, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Compiled*>(data);
        out->filter = webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(from), result,
                                                                   nullptr);
        out->done = true;
      },
      &compiled);
  g_bytes_unref(source);
  while (!compiled.done) g_main_context_iteration(nullptr, TRUE);
  if (compiled.filter == nullptr) throw std::runtime_error("the content filter did not compile");
  webkit_user_content_manager_add_filter(content, compiled.filter);
  webkit_user_content_filter_unref(compiled.filter);
}

// A script in a world of its own in every frame, telling the program when
// each document starts, as the viewer's does.
void AddFrameScript(WebKitUserContentManager* content) {
  constexpr char kWorld[] = "bench";
  WebKitUserScript* script = webkit_user_script_new_for_world(
      "window.webkit.messageHandlers.benchFrame.postMessage([location.href]);", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_in_world(content, "benchFrame", kWorld);
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  static_cast<LoadState*>(data)->finished = true;
  gtk_main_quit();
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  std::cerr << "bare_webkit_window: " << uri << ": " << error->message << '\n';
  static_cast<LoadState*>(data)->failed = true;
  return FALSE;  // FINISHED follows and ends the run
}

int Run(int argc, char** argv) {
  bool content_filter = false;
  bool frame_script = false;
  int first = 1;
  for (; first < argc && std::string_view(argv[first]).starts_with("--"); ++first) {
    if (std::string_view(argv[first]) == "--content-filter") content_filter = true;
    else if (std::string_view(argv[first]) == "--frame-script") frame_script = true;
    else first = argc;  // unknown: usage
  }
  if (argc - first < 1 || argc - first > 2) {
    std::cerr << "usage: onebook_bare_webkit_window [--content-filter] [--frame-script] FOLDER [PAGE]\n";
    return 2;
  }
  LoadState state;
  state.folder.files = ReadFolder(argv[first]);
  std::string page = argc - first > 1 ? argv[first + 1] : "index.htm";

  gtk_init(&argc, &argv);
  auto context = onebook::platform::GObjectHandle<WebKitWebContext>::Adopt(webkit_web_context_new_ephemeral());
  webkit_web_context_register_uri_scheme(context.get(), kScheme, ServeFromFolder, &state.folder, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context.get()),
                                                        kScheme);

  auto content =
      onebook::platform::GObjectHandle<WebKitUserContentManager>::Adopt(webkit_user_content_manager_new());
  if (frame_script) AddFrameScript(content.get());
  // The compiled filter's folder goes with the run, whatever happens.
  struct FilterFolder {
    std::string path;
    ~FilterFolder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  } filter_folder;
  if (content_filter) {
    char* made = g_dir_make_tmp("bare-webkit-filter-XXXXXX", nullptr);
    if (made == nullptr) throw std::runtime_error("no temporary folder for the content filter");
    filter_folder.path = made;
    g_free(made);
    AddContentFilter(content.get(), filter_folder.path);
  }

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                            "user-content-manager", content.get(), nullptr));
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), &state);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), &state);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare WebKitGTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "hide", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), (std::string(kScheme) + "://ebook/" + page).c_str());
  gtk_widget_show_all(window);
  gtk_main();
  gtk_widget_destroy(window);

  if (!state.finished || state.failed || state.folder.served == 0 || state.folder.refused != 0) {
    std::cerr << "bare_webkit_window: the page did not load cleanly (" << state.folder.served << " served, "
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
    std::cerr << "bare_webkit_window: " << error.what() << '\n';
    return 1;
  }
}
