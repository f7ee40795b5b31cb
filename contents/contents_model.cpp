/*
 * Implements GTK's tree-model interface as a thin layer over a live ContentsTree. GTK calls the
 * callbacks on a NodeModel object, which reaches its ContentsModel through the owner pointer. An
 * iterator holds a stamp and a node pointer: Point fills in both, and NodeOf gives the node back
 * only while the stamp is current. Moving between rows means taking a node's index in its sibling
 * list and asking Point for another one. A missing owner or a stale stamp gives an empty answer.
 */
#include "contents/contents_model.h"

#include <vector>

namespace onebook::contents {
namespace {

// The GObject a view holds: a tree model that asks its ContentsModel. The
// ContentsModel may go first; the object then answers as an empty model.
struct NodeModel {
  // Has to stay the first member: GObject treats a pointer to the object as a pointer to its
  // GObject.
  GObject parent_instance;
  ContentsModel* owner;
};

struct NodeModelClass {
  GObjectClass parent_class;
};

void node_model_tree_model_init(GtkTreeModelIface* iface);

G_DEFINE_TYPE_WITH_CODE(NodeModel, node_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, node_model_tree_model_init))

void node_model_class_init(NodeModelClass*) {}
void node_model_init(NodeModel* self) { self->owner = nullptr; }

const ContentsModel* OwnerOf(GtkTreeModel* model) {
  return G_TYPE_CHECK_INSTANCE_CAST(model, node_model_get_type(), NodeModel)->owner;
}

// The node of `iter`, with its model's owner; null when either is gone.
const ContentsNode* NodeAt(GtkTreeModel* model, GtkTreeIter* iter, const ContentsModel** owner) {
  *owner = OwnerOf(model);
  return *owner != nullptr ? (*owner)->NodeOf(iter) : nullptr;
}

// Stamps start at 1 and count up, so NodeOf refuses an iterator stamped 0.
bool Nowhere(GtkTreeIter* iter) {
  iter->stamp = 0;
  return false;
}

// Iterators outlast an appended row because they point at heap nodes, which stay put when the
// vector of unique_ptrs grows.
GtkTreeModelFlags GetFlags(GtkTreeModel*) { return GTK_TREE_MODEL_ITERS_PERSIST; }

gint GetNColumns(GtkTreeModel*) { return 1; }

GType GetColumnType(GtkTreeModel*, gint) { return G_TYPE_STRING; }

// Goes down one level per path index; the last level's Point leaves the answer in `iter`. Path 2:0
// first points at top-level node 2, then switches to its children and points at child 0.
gboolean GetIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) {
  const ContentsModel* owner = OwnerOf(model);
  int depth = 0;
  const gint* indices = gtk_tree_path_get_indices_with_depth(path, &depth);
  if (owner == nullptr || depth == 0) return Nowhere(iter);
  const ContentsModel::Siblings* siblings = &owner->tree().top_level();
  for (int level = 0; level < depth; ++level) {
    if (indices[level] < 0 || !owner->Point(*siblings, static_cast<size_t>(indices[level]), iter)) return FALSE;
    siblings = &(*siblings)[static_cast<size_t>(indices[level])]->children();
  }
  return TRUE;
}

GtkTreePath* GetPath(GtkTreeModel* model, GtkTreeIter* iter) {
  const ContentsModel* owner = nullptr;
  const ContentsNode* node = NodeAt(model, iter, &owner);
  return node != nullptr ? owner->PathOf(*node).release() : gtk_tree_path_new();
}

void GetValue(GtkTreeModel* model, GtkTreeIter* iter, gint column, GValue* value) {
  // Comes before the lookup so that the caller gets an initialized value even when no row is
  // found; its string is then null.
  g_value_init(value, G_TYPE_STRING);
  const ContentsModel* owner = nullptr;
  const ContentsNode* node = NodeAt(model, iter, &owner);
  if (node != nullptr && column == ContentsModel::kCaptionColumn) g_value_set_string(value, owner->Caption(*node).c_str());
}

gboolean IterNext(GtkTreeModel* model, GtkTreeIter* iter) {
  const ContentsModel* owner = nullptr;
  const ContentsNode* node = NodeAt(model, iter, &owner);
  if (node == nullptr) return Nowhere(iter);
  // The last of three siblings has index 2, so this asks for 3, which Point refuses, and the walk
  // ends.
  return owner->Point(owner->tree().SiblingsOf(*node), node->index() + 1, iter);
}

gboolean IterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
  const ContentsModel* owner = OwnerOf(model);
  if (owner == nullptr || n < 0) return Nowhere(iter);
  if (parent == nullptr) return owner->Point(owner->tree().top_level(), static_cast<size_t>(n), iter);
  const ContentsNode* node = owner->NodeOf(parent);
  if (node == nullptr) return Nowhere(iter);
  return owner->Point(node->children(), static_cast<size_t>(n), iter);
}

gboolean IterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) {
  return IterNthChild(model, iter, parent, 0);
}

gboolean IterHasChild(GtkTreeModel* model, GtkTreeIter* iter) {
  const ContentsModel* owner = nullptr;
  const ContentsNode* node = NodeAt(model, iter, &owner);
  return node != nullptr && !node->children().empty();
}

gint IterNChildren(GtkTreeModel* model, GtkTreeIter* iter) {
  const ContentsModel* owner = OwnerOf(model);
  if (owner == nullptr) return 0;
  // A null `iter` asks about the top level, not about an invalid row.
  if (iter == nullptr) return static_cast<gint>(owner->tree().top_level().size());
  const ContentsNode* node = owner->NodeOf(iter);
  return node != nullptr ? static_cast<gint>(node->children().size()) : 0;
}

gboolean IterParent(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* child) {
  const ContentsModel* owner = nullptr;
  const ContentsNode* node = NodeAt(model, child, &owner);
  if (node == nullptr || node->parent() == nullptr) return Nowhere(iter);
  return owner->Point(owner->tree().SiblingsOf(*node->parent()), node->parent()->index(), iter);
}

void node_model_tree_model_init(GtkTreeModelIface* iface) {
  iface->get_flags = GetFlags;
  iface->get_n_columns = GetNColumns;
  iface->get_column_type = GetColumnType;
  iface->get_iter = GetIter;
  iface->get_path = GetPath;
  iface->get_value = GetValue;
  iface->iter_next = IterNext;
  iface->iter_children = IterChildren;
  iface->iter_has_child = IterHasChild;
  iface->iter_n_children = IterNChildren;
  iface->iter_nth_child = IterNthChild;
  iface->iter_parent = IterParent;
}

}  // namespace

ContentsModel::ContentsModel(const ContentsTree& tree, std::function<std::string(const std::string&)> caption_to_display)
    : tree_(tree),
      caption_to_display_(std::move(caption_to_display)),
      model_(platform::GObjectHandle<GtkTreeModel>::Adopt(GTK_TREE_MODEL(g_object_new(node_model_get_type(), nullptr)))) {
  G_TYPE_CHECK_INSTANCE_CAST(model_.get(), node_model_get_type(), NodeModel)->owner = this;
}

ContentsModel::~ContentsModel() {
  // A view's own reference can keep the object alive, so the pointer back to this ContentsModel
  // must be cleared.
  G_TYPE_CHECK_INSTANCE_CAST(model_.get(), node_model_get_type(), NodeModel)->owner = nullptr;
}

const ContentsNode* ContentsModel::NodeOf(const GtkTreeIter* row) const {
  // The stamp is compared before user_data is used, since the node behind an old row may be gone.
  // After one Invalidate, stamp_ is 2 and rows stamped 1 give null.
  if (row == nullptr || row->stamp != stamp_) return nullptr;
  return static_cast<const ContentsNode*>(row->user_data);
}

// Climbing the parents yields the innermost index first, so the path is built in reverse: the
// first child of the third top-level node collects 0, 2 and becomes 2:0.
TreePath ContentsModel::PathOf(const ContentsNode& node) const {
  std::vector<int> indexes;
  for (const ContentsNode* at = &node; at != nullptr; at = at->parent()) indexes.push_back(static_cast<int>(at->index()));
  TreePath path(gtk_tree_path_new());
  for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) gtk_tree_path_append_index(path.get(), *index);
  return path;
}

void ContentsModel::RowAppended(const ContentsNode& node) {
  GtkTreeIter row;
  Point(tree_.SiblingsOf(node), node.index(), &row);
  gtk_tree_model_row_inserted(Model(), PathOf(node).get(), &row);
  // The new node is already in the list, so a size of 1 means its parent had no children before
  // and views must now learn that it can be expanded.
  if (node.parent() != nullptr && node.parent()->children().size() == 1) {
    GtkTreeIter parent;
    Point(tree_.SiblingsOf(*node.parent()), node.parent()->index(), &parent);
    gtk_tree_model_row_has_child_toggled(Model(), PathOf(*node.parent()).get(), &parent);
  }
}

bool ContentsModel::Point(const Siblings& siblings, size_t index, GtkTreeIter* iter) const {
  if (index >= siblings.size()) return Nowhere(iter);
  iter->stamp = stamp_;
  iter->user_data = siblings[index].get();
  return true;
}

}  // namespace onebook::contents
