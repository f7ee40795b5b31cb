// The web-process extension travels inside the viewer's executable, so that
// a book stays one file. WebKit loads extensions only from a folder on disk:
// this writes it into a private folder for the run, removed again with it.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace onebook::viewer {

class WebExtensionFolder {
 public:
  // Makes a fresh private folder and writes the extension into it. Throws
  // platform::FileError.
  WebExtensionFolder();

  const std::string& path() const { return folder_.path(); }

 private:
  platform::PrivateFolder folder_{"onebook-"};
};

}  // namespace onebook::viewer
