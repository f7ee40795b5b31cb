/*
 * Writes the extension module, linked into the program as bytes, out to the run's private folder.
 */
#include "viewer/web_extension_folder.h"

#include <span>

extern const unsigned char kPageAddressRewriter[];
extern const std::size_t kPageAddressRewriterSize;

namespace onebook::viewer {

WebExtensionFolder::WebExtensionFolder() {
  platform::FileDescriptor folder = platform::OpenFolder(folder_.path());
  // Mode 0500 gives the owner read and execute, and nobody write.
  platform::CreateFileAt(folder.get(), "page-address-rewriter.so",
                        std::span(kPageAddressRewriter, kPageAddressRewriterSize), 0500);
}

}  // namespace onebook::viewer
