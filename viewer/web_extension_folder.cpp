#include "viewer/web_extension_folder.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "platform/file_system.h"

extern const unsigned char kPageAddressRewriter[];
extern const std::size_t kPageAddressRewriterSize;

namespace onebook::viewer {

WebExtensionFolder::WebExtensionFolder() {
  // mkdtemp makes the folder with mode 0700 and a name no one else holds.
  std::string pattern = std::string(g_get_tmp_dir()) + "/onebook-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw platform::FileError("cannot create folder \"" + pattern + "\": " + std::strerror(errno), errno);
  folder_ = pattern;
  try {
    platform::FileDescriptor folder = platform::OpenFolder(folder_);
    platform::WriteFileAt(folder.get(), "page-address-rewriter.so",
                          std::span(kPageAddressRewriter, kPageAddressRewriterSize), 0500);
    file_ = folder_ + "/page-address-rewriter.so";
  } catch (...) {
    ::rmdir(folder_.c_str());
    throw;
  }
}

WebExtensionFolder::~WebExtensionFolder() {
  if (!file_.empty()) ::unlink(file_.c_str());
  ::rmdir(folder_.c_str());
}

}  // namespace onebook::viewer
