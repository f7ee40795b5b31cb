// The rows a contents tree view shows, answered straight from the nodes of
// a ContentsTree: nothing is copied, and every question the view asks (the
// row at a path, the path of a row, the next row) costs time in the row's
// depth only. A tree store would walk the siblings of a row for each, so a
// large contents, tens of thousands of nodes side by side, would take time
// quadratic in its size to show.
//
// One column: the caption as the view shows it. A row's iterator carries
// its node. The nodes must not change while a view shows the model;
// whoever changes them detaches the model first (or reports an appended
// row, RowAppended), and Invalidate() then makes every row handed out
// before unusable.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "contents/contents_tree.h"
#include "platform/gobject_handle.h"

namespace onebook::contents {

struct TreePathFree {
  void operator()(GtkTreePath* path) const { gtk_tree_path_free(path); }
};
using TreePath = std::unique_ptr<GtkTreePath, TreePathFree>;

class ContentsModel {
 public:
  static constexpr int kCaptionColumn = 0;

  // `caption_to_display` turns a stored caption into the UTF-8 text shown.
  ContentsModel(const ContentsTree& tree, std::function<std::string(const std::string&)> caption_to_display);
  // A view still holding the model afterwards sees it empty.
  ~ContentsModel();
  ContentsModel(const ContentsModel&) = delete;
  ContentsModel& operator=(const ContentsModel&) = delete;

  GtkTreeModel* Model() const { return model_.get(); }
  // The node of a row of this model; null for an invalid row.
  const ContentsNode* NodeOf(const GtkTreeIter* row) const;
  TreePath PathOf(const ContentsNode& node) const;
  // Tells the views that `node`, the last of its siblings, is new.
  void RowAppended(const ContentsNode& node);
  // Every row handed out so far becomes invalid.
  void Invalidate() { ++stamp_; }

  // What the model's type asks of it.
  using Siblings = std::vector<std::unique_ptr<ContentsNode>>;
  // Points `iter` at the node `index` of `siblings`; false when there is none.
  bool Point(const Siblings& siblings, size_t index, GtkTreeIter* iter) const;
  const ContentsTree& tree() const { return tree_; }
  std::string Caption(const ContentsNode& node) const { return caption_to_display_(node.caption); }

 private:
  const ContentsTree& tree_;
  std::function<std::string(const std::string&)> caption_to_display_;
  platform::GObjectHandle<GtkTreeModel> model_;
  int stamp_ = 1;
};

}  // namespace onebook::contents
