#include "contents/contents_model.h"

namespace onebook::contents {

Glib::RefPtr<ContentsModel> ContentsModel::create(const ContentsTree& tree,
                                                  std::function<Glib::ustring(const std::string&)> caption_to_display) {
  // A GObject counts its own references: the RefPtr takes the first.
  return Glib::RefPtr<ContentsModel>(new ContentsModel(tree, std::move(caption_to_display)));
}

ContentsModel::ContentsModel(const ContentsTree& tree,
                             std::function<Glib::ustring(const std::string&)> caption_to_display)
    : Glib::ObjectBase(typeid(ContentsModel)),
      Gtk::TreeModel(),
      Glib::Object(),
      tree_(tree),
      caption_to_display_(std::move(caption_to_display)) {}

const ContentsNode* ContentsModel::NodeOf(const Gtk::TreeModel::iterator& row) const {
  if (!row || row.get_stamp() != stamp_) return nullptr;
  return static_cast<const ContentsNode*>(row.gobj()->user_data);
}

Gtk::TreeModel::Path ContentsModel::PathOf(const ContentsNode& node) const {
  std::vector<int> indexes;
  for (const ContentsNode* at = &node; at != nullptr; at = at->parent()) indexes.push_back(static_cast<int>(at->index()));
  Path path;
  for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) path.push_back(*index);
  return path;
}

void ContentsModel::RowAppended(const ContentsNode& node) {
  iterator row;
  Point(tree_.SiblingsOf(node), node.index(), row);
  row_inserted(PathOf(node), row);
  if (node.parent() != nullptr && node.parent()->children().size() == 1) {
    iterator parent;
    Point(tree_.SiblingsOf(*node.parent()), node.parent()->index(), parent);
    row_has_child_toggled(PathOf(*node.parent()), parent);
  }
}

bool ContentsModel::Point(const Siblings& siblings, size_t index, iterator& iter) const {
  if (index >= siblings.size()) {
    iter.set_stamp(0);
    return false;
  }
  iter.set_stamp(stamp_);
  iter.gobj()->user_data = siblings[index].get();
  return true;
}

Gtk::TreeModelFlags ContentsModel::get_flags_vfunc() const { return Gtk::TREE_MODEL_ITERS_PERSIST; }

int ContentsModel::get_n_columns_vfunc() const { return columns_.size(); }

GType ContentsModel::get_column_type_vfunc(int index) const { return columns_.types()[index]; }

bool ContentsModel::iter_next_vfunc(const iterator& iter, iterator& iter_next) const {
  const ContentsNode* node = NodeOf(iter);
  if (node == nullptr) return Point({}, 0, iter_next);
  return Point(tree_.SiblingsOf(*node), node->index() + 1, iter_next);
}

bool ContentsModel::get_iter_vfunc(const Path& path, iterator& iter) const {
  const Siblings* siblings = &tree_.top_level();
  for (int index : path) {
    if (index < 0 || !Point(*siblings, static_cast<size_t>(index), iter)) return false;
    siblings = &(*siblings)[static_cast<size_t>(index)]->children();
  }
  return !path.empty();
}

bool ContentsModel::iter_children_vfunc(const iterator& parent, iterator& iter) const {
  return iter_nth_child_vfunc(parent, 0, iter);
}

bool ContentsModel::iter_parent_vfunc(const iterator& child, iterator& iter) const {
  const ContentsNode* node = NodeOf(child);
  if (node == nullptr || node->parent() == nullptr) return Point({}, 0, iter);
  return Point(tree_.SiblingsOf(*node->parent()), node->parent()->index(), iter);
}

bool ContentsModel::iter_nth_child_vfunc(const iterator& parent, int n, iterator& iter) const {
  const ContentsNode* node = NodeOf(parent);
  if (node == nullptr || n < 0) return Point({}, 0, iter);
  return Point(node->children(), static_cast<size_t>(n), iter);
}

bool ContentsModel::iter_nth_root_child_vfunc(int n, iterator& iter) const {
  if (n < 0) return Point({}, 0, iter);
  return Point(tree_.top_level(), static_cast<size_t>(n), iter);
}

bool ContentsModel::iter_has_child_vfunc(const iterator& iter) const {
  const ContentsNode* node = NodeOf(iter);
  return node != nullptr && !node->children().empty();
}

int ContentsModel::iter_n_children_vfunc(const iterator& iter) const {
  const ContentsNode* node = NodeOf(iter);
  return node != nullptr ? static_cast<int>(node->children().size()) : 0;
}

int ContentsModel::iter_n_root_children_vfunc() const { return static_cast<int>(tree_.top_level().size()); }

Gtk::TreeModel::Path ContentsModel::get_path_vfunc(const iterator& iter) const {
  const ContentsNode* node = NodeOf(iter);
  return node != nullptr ? PathOf(*node) : Path();
}

void ContentsModel::get_value_vfunc(const iterator& iter, int column, Glib::ValueBase& value) const {
  if (column != columns_.caption.index()) return;
  const ContentsNode* node = NodeOf(iter);
  Glib::Value<Glib::ustring> caption;
  caption.init(caption.value_type());
  if (node != nullptr) caption.set(caption_to_display_(node->caption));
  value.init(caption.gobj());
}

}  // namespace onebook::contents
