// TTreeViewEx: a GTK tree view over a ContentsTree, filled from a contents
// stream. Each row stands for one ContentsNode, which keeps the caption as
// stored and the node's data block; the view only shows them, through a
// model that reads the nodes themselves (contents_model.h). Handlers are
// plain function objects, set by the window that owns the view.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contents/contents_model.h"
#include "contents/contents_tree.h"
#include "platform/gobject_handle.h"

namespace onebook::contents {

class TTreeViewEx {
 public:
  TTreeViewEx();
  // The view lets go of the model, and of this object, before the nodes go.
  ~TTreeViewEx();
  TTreeViewEx(const TTreeViewEx&) = delete;
  TTreeViewEx& operator=(const TTreeViewEx&) = delete;

  // The GtkTreeView, for the panel to place.
  GtkWidget* Widget() const { return view_.get(); }

  // Asks the owner for the size of a node's data block. Kept for owners
  // that answer it; the loader takes every block's size from the stream
  // and never raises it.
  using TRequestDataSizeEvent = std::function<void(TTreeViewEx& sender, const ContentsNode& node, int32_t& size)>;
  TRequestDataSizeEvent OnRequestDataSize;
  // Raised once for each node as it is loaded, before its children are read.
  using TNodeLoadedEvent = std::function<void(TTreeViewEx& sender, ContentsNode& node)>;
  TNodeLoadedEvent OnNodeLoaded;

  // Every change of selection: by mouse, by keyboard, or by Select().
  std::function<void(TTreeViewEx& sender)> OnChange;
  // The picture index for a node; SetImages() must have been called. A row
  // has one picture: selecting it changes none.
  std::function<void(TTreeViewEx& sender, const ContentsNode& node, int& image_index)> OnGetImageIndex;
  // Turns a stored caption into UTF-8 for display. Without it, invalid
  // UTF-8 is shown with replacement characters.
  std::function<std::string(std::string_view stored)> CaptionToDisplay;

  // Replaces every node by those read from `stream` (see ContentsTree). A
  // null stream leaves the tree as it is.
  void LoadFromStream(ContentsStream* stream);
  // Removes every node.
  void Clear();
  // Adds a node after the last top-level node.
  const ContentsNode& AppendTopLevel(std::string caption, std::optional<std::string> data = std::nullopt);

  const ContentsTree& Items() const { return nodes_; }
  GtkTreeModel* Model() const { return model_.Model(); }
  const ContentsNode* Selected() const;
  // Selects `node` (null: clears the selection), expanding its ancestors
  // so that it can be seen. Selecting the node already selected changes
  // nothing and raises no OnChange.
  void Select(const ContentsNode* node);
  bool Expanded(const ContentsNode& node) const;
  void SetExpanded(const ContentsNode& node, bool expanded);

  // The picture list; a view without one shows no pictures.
  void SetImages(std::vector<platform::GObjectHandle<GdkPixbuf>> images);
  const std::vector<platform::GObjectHandle<GdkPixbuf>>& Images() const { return images_; }
  // The picture the view draws for `node` now (null: none); the list's.
  GdkPixbuf* DrawnPicture(const ContentsNode& node);

 private:
  GtkTreeView* view() const { return GTK_TREE_VIEW(view_.get()); }
  void SetPictureOfRow(GtkCellRenderer* renderer, GtkTreeIter* row);
  std::string DisplayCaption(const std::string& caption) const;
  // Runs `change` on the nodes with the model detached from the view.
  void ChangeNodes(const std::function<void()>& change);

  ContentsTree nodes_;
  ContentsModel model_;
  platform::GObjectHandle<GtkWidget> view_;
  GtkCellRenderer* picture_renderer_ = nullptr;  // owned by the view's column
  std::vector<platform::GObjectHandle<GdkPixbuf>> images_;
};

}  // namespace onebook::contents
