// The web-process extension travels inside the viewer's executable, so that
// a book stays one file. WebKit loads extensions only from a folder on disk:
// this writes it into a private folder for the run and removes both again.
#pragma once

#include <string>

namespace onebook::viewer {

class WebExtensionFolder {
 public:
  // Creates a fresh folder (mode 0700) under the user's temporary folder
  // and writes the extension into it. Throws platform::FileError.
  WebExtensionFolder();
  WebExtensionFolder(const WebExtensionFolder&) = delete;
  WebExtensionFolder& operator=(const WebExtensionFolder&) = delete;
  ~WebExtensionFolder();  // removes the file and the folder

  const std::string& path() const { return folder_; }

 private:
  std::string folder_;
  std::string file_;
};

}  // namespace onebook::viewer
