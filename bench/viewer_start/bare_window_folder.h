// What both bare windows of the start-up benchmark share: a folder's
// files read into memory and served through a custom scheme, as the viewer
// serves a book from memory, and the window's size.
#pragma once

#include <glib.h>
#include <gtk/gtk.h>
#if GTK_CHECK_VERSION(4, 0, 0)
#include <webkit/webkit.h>
#else
#include <webkit2/webkit2.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/gobject_handle.h"

namespace onebook::bench {

constexpr const char* kScheme = "ebook";
// The viewer opens its book in a window of the size the sample asks for.
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 700;

inline std::string UpperCase(std::string text) {
  for (char& c : text) c = g_ascii_toupper(c);
  return text;
}

// Every regular file under `root`, keyed by its upper-case relative path:
// pages name their files in any letter case, as they may in a book.
inline std::map<std::string, std::string> ReadFolder(const std::filesystem::path& root) {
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

inline const char* ContentType(std::string_view name) {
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

// The folder's files and what became of the requests for them.
struct ServedFolder {
  std::map<std::string, std::string> files;
  int served = 0;
  int refused = 0;
};

// Answers a request of the scheme from the folder (`data`, a ServedFolder).
inline void ServeFromFolder(WebKitURISchemeRequest* request, gpointer data) {
  auto& state = *static_cast<ServedFolder*>(data);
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

}  // namespace onebook::bench
