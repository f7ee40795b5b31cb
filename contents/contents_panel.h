// TocPanel, the contents panel of the main window's left area: its title,
// its close button and the contents tree. Selecting a node asks the window
// to open the node's page; the window decides where the panel stands and
// when it shows.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>

#include "contents/toc_tree_view.h"
#include "platform/gobject_handle.h"

namespace onebook::contents {

class ContentsPanel {
 public:
  ContentsPanel();
  ~ContentsPanel();
  ContentsPanel(const ContentsPanel&) = delete;
  ContentsPanel& operator=(const ContentsPanel&) = delete;

  // The panel's box, for the window to place.
  GtkWidget* Widget() const { return box_.get(); }

  // What the panel tells its window.
  // The "X" button: the window hides its left area.
  std::function<void()> OnClose;
  // A selected node names a page: `page_name` exactly as stored.
  std::function<void(const std::string& page_name)> OnOpenPage;
  // Whether the window's first page has loaded: until then the tree never
  // takes the keyboard focus.
  std::function<bool()> FirstPageLoaded;

  // The tree's handlers.
  void TOCtreeChange();  // opens the selected node's page
  void TOCtreeGetImageIndex(const ContentsNode& node, int& image_index) const;
  void TOCtreeRequestDataSize(const ContentsNode& node, int32_t& size) const;

  // The panel and the area holding it are both visible.
  bool Shown() const;

 private:
  platform::GObjectHandle<GtkWidget> box_;

 public:
  // The panel's parts, held by its box.
  GtkWidget* TocLabel;
  GtkWidget* SpeedButton11;  // "X"
  GtkWidget* Bevel4;
  TTreeViewEx TOCtree;
};

}  // namespace onebook::contents
