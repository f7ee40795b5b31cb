// The rows a contents tree view shows, answered straight from the nodes of
// a ContentsTree: nothing is copied, and every question the view asks (the
// row at a path, the path of a row, the next row) costs time in the row's
// depth only. A tree store would walk the siblings of a row for each, so a
// large contents, tens of thousands of nodes side by side, would take time
// quadratic in its size to show.
//
// Two columns: the caption as the view shows it, and the node itself. The
// nodes must not change while a view shows the model; whoever changes them
// detaches the model first (or reports an appended row, RowAppended), and
// Invalidate() then makes every row handed out before unusable.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>
#include <string_view>

#include "contents/contents_tree.h"

namespace onebook::contents {

// The interface comes first among the bases: so it is added to the custom
// type as the type is made, before its first object exists.
class ContentsModel : public Gtk::TreeModel, public Glib::Object {
 public:
  struct Columns : Gtk::TreeModel::ColumnRecord {
    Columns() { add(caption); }
    Gtk::TreeModelColumn<Glib::ustring> caption;
  };

  // `caption_to_display` turns a stored caption into the UTF-8 text shown.
  static Glib::RefPtr<ContentsModel> create(const ContentsTree& tree,
                                            std::function<Glib::ustring(const std::string&)> caption_to_display);

  const Columns& columns() const { return columns_; }
  // The node of a row of this model; null for an invalid row.
  const ContentsNode* NodeOf(const Gtk::TreeModel::iterator& row) const;
  Gtk::TreeModel::Path PathOf(const ContentsNode& node) const;
  // Tells the views that `node`, the last of its siblings, is new.
  void RowAppended(const ContentsNode& node);
  // Every row handed out so far becomes invalid.
  void Invalidate() { ++stamp_; }

 protected:
  Gtk::TreeModelFlags get_flags_vfunc() const override;
  int get_n_columns_vfunc() const override;
  GType get_column_type_vfunc(int index) const override;
  bool iter_next_vfunc(const iterator& iter, iterator& iter_next) const override;
  bool get_iter_vfunc(const Path& path, iterator& iter) const override;
  bool iter_children_vfunc(const iterator& parent, iterator& iter) const override;
  bool iter_parent_vfunc(const iterator& child, iterator& iter) const override;
  bool iter_nth_child_vfunc(const iterator& parent, int n, iterator& iter) const override;
  bool iter_nth_root_child_vfunc(int n, iterator& iter) const override;
  bool iter_has_child_vfunc(const iterator& iter) const override;
  int iter_n_children_vfunc(const iterator& iter) const override;
  int iter_n_root_children_vfunc() const override;
  Path get_path_vfunc(const iterator& iter) const override;
  void get_value_vfunc(const iterator& iter, int column, Glib::ValueBase& value) const override;

 private:
  ContentsModel(const ContentsTree& tree, std::function<Glib::ustring(const std::string&)> caption_to_display);
  using Siblings = std::vector<std::unique_ptr<ContentsNode>>;
  // Points `iter` at the node `index` of `siblings`; false when there is none.
  bool Point(const Siblings& siblings, size_t index, iterator& iter) const;

  const ContentsTree& tree_;
  std::function<Glib::ustring(const std::string&)> caption_to_display_;
  Columns columns_;
  int stamp_ = 1;
};

}  // namespace onebook::contents
