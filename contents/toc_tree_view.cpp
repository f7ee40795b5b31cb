/*
 * Shows the contents nodes in a GTK tree view and turns GTK's selection signal into OnChange. The
 * nodes stay in nodes_, model_ presents them as rows, and the view draws those rows. Loading and
 * clearing go through ChangeNodes(), which detaches the model while nodes come and go; a single
 * appended node is announced to the model instead. A private GtkTreeView subclass refuses
 * selection while it takes the focus.
 */
#include "contents/toc_tree_view.h"

#include "platform/gtk_compat.h"

namespace onebook::contents {
namespace {

// A tree view that never selects as it takes the focus. GTK selects the
// first row when a tree without a cursor takes the focus; here selecting
// opens a page, which the keyboard arriving must not do.
struct FocusTree {
  // GObject needs the parent struct first, so that a FocusTree pointer is also a valid GtkTreeView
  // pointer.
  GtkTreeView parent_instance;
  bool taking_focus;
};

struct FocusTreeClass {
  GtkTreeViewClass parent_class;
};

G_DEFINE_TYPE(FocusTree, focus_tree, GTK_TYPE_TREE_VIEW)

FocusTree* AsFocusTree(GtkWidget* widget) { return G_TYPE_CHECK_INSTANCE_CAST(widget, focus_tree_get_type(), FocusTree); }

// Runs the tree view's own `step` with selection held off.
template <typename Step>
auto WithoutSelecting(GtkWidget* widget, Step step) {
  FocusTree* self = AsFocusTree(widget);
  // The calls can nest, as when the base focus handler grabs the focus itself. Restoring the
  // earlier value rather than false keeps selection held off until the outermost call returns:
  // GrabFocus inside Focus restores true, and Focus then restores false.
  bool outer = self->taking_focus;
  self->taking_focus = true;
  auto result = step(GTK_WIDGET_CLASS(focus_tree_parent_class));
  self->taking_focus = outer;
  return result;
}

#if GTK_CHECK_VERSION(4, 0, 0)
gboolean GrabFocus(GtkWidget* widget) {
  return WithoutSelecting(widget, [&](GtkWidgetClass* base) { return base->grab_focus(widget); });
}
#else
void GrabFocus(GtkWidget* widget) {
  WithoutSelecting(widget, [&](GtkWidgetClass* base) {
    base->grab_focus(widget);
    // Gives WithoutSelecting() a value to keep, since grab_focus returns none in this branch and
    // auto cannot hold void.
    return 0;
  });
}
#endif

gboolean Focus(GtkWidget* widget, GtkDirectionType direction) {
  return WithoutSelecting(widget, [&](GtkWidgetClass* base) { return base->focus(widget, direction); });
}

gboolean MaySelect(GtkTreeSelection* selection, GtkTreeModel*, GtkTreePath*, gboolean, gpointer) {
  return !AsFocusTree(GTK_WIDGET(gtk_tree_selection_get_tree_view(selection)))->taking_focus;
}

void focus_tree_class_init(FocusTreeClass* type) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(type);
  widget->grab_focus = GrabFocus;
  widget->focus = Focus;
}

void focus_tree_init(FocusTree* self) {
  self->taking_focus = false;
  gtk_tree_selection_set_select_function(gtk_tree_view_get_selection(GTK_TREE_VIEW(self)), MaySelect, nullptr,
                                         nullptr);
}

void SelectionChanged(GtkTreeSelection*, gpointer tree) {
  auto* self = static_cast<TTreeViewEx*>(tree);
  if (self->OnChange) self->OnChange(*self);
}

}  // namespace

TTreeViewEx::TTreeViewEx()
    : model_(nodes_, [this](const std::string& caption) { return DisplayCaption(caption); }),
      view_(platform::SinkWidget<GtkWidget>(GTK_WIDGET(g_object_new(focus_tree_get_type(), nullptr)))) {
  gtk_tree_view_set_model(view(), Model());
  gtk_tree_view_set_headers_visible(view(), FALSE);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view());
  // Selected() depends on this: gtk_tree_selection_get_selected() does not work in multiple
  // selection mode.
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
  g_signal_connect(selection, "changed", G_CALLBACK(SelectionChanged), this);

  GtkTreeViewColumn* column = gtk_tree_view_column_new();
  picture_renderer_ = gtk_cell_renderer_pixbuf_new();
  GtkCellRenderer* caption_renderer = gtk_cell_renderer_text_new();
  gtk_tree_view_column_pack_start(column, picture_renderer_, FALSE);
  gtk_tree_view_column_pack_start(column, caption_renderer, TRUE);
  gtk_tree_view_column_add_attribute(column, caption_renderer, "text", ContentsModel::kCaptionColumn);
  // GTK runs this for a row when it lays the row out or draws it, so the picture is asked for
  // afresh rather than stored per row.
  gtk_tree_view_column_set_cell_data_func(
      column, picture_renderer_,
      [](GtkTreeViewColumn*, GtkCellRenderer* renderer, GtkTreeModel*, GtkTreeIter* row, gpointer tree) {
        static_cast<TTreeViewEx*>(tree)->SetPictureOfRow(renderer, row);
      },
      this, nullptr);
  gtk_cell_renderer_set_visible(picture_renderer_, FALSE);  // until there is a picture list
  gtk_tree_view_append_column(view(), column);
}

TTreeViewEx::~TTreeViewEx() {
  // The widget may outlive this object in its window: it calls back no more.
  g_signal_handlers_disconnect_by_data(gtk_tree_view_get_selection(view()), this);
  // The column may live on with the widget, and its data function holds this object's address.
  gtk_tree_view_column_set_cell_data_func(gtk_tree_view_get_column(view(), 0), picture_renderer_, nullptr, nullptr,
                                          nullptr);
  gtk_tree_view_set_model(view(), nullptr);
}

void TTreeViewEx::ChangeNodes(const std::function<void()>& change) {
  // The view lets go of every row first: clearing its selection raises
  // OnChange, whose handler may still look at the selected node.
  gtk_tree_view_set_model(view(), nullptr);
  change();
  model_.Invalidate();
  gtk_tree_view_set_model(view(), Model());
}

void TTreeViewEx::LoadFromStream(ContentsStream* stream) {
  // Checked before ChangeNodes(), which would drop the selection and the expanded rows even if no
  // node changed.
  if (stream == nullptr) return;
  ChangeNodes([&] {
    // Passes the tree's event on with the view as sender. The model is detached meanwhile, so a
    // handler may alter the node's values without announcing a row change.
    nodes_.OnNodeLoaded = [this](ContentsTree&, ContentsNode& node) {
      if (OnNodeLoaded) OnNodeLoaded(*this, node);
    };
    nodes_.LoadFromStream(stream);
    nodes_.OnNodeLoaded = nullptr;
  });
}

void TTreeViewEx::Clear() {
  ChangeNodes([this] { nodes_.Clear(); });
}

const ContentsNode& TTreeViewEx::AppendTopLevel(std::string caption, std::optional<std::string> data) {
  ContentsNode& node = nodes_.AppendTopLevel(std::move(caption));
  // Set before the row is announced, so that whatever reacts to the new row finds the data block
  // in place.
  node.data = std::move(data);
  model_.RowAppended(node);
  return node;
}

std::string TTreeViewEx::DisplayCaption(const std::string& caption) const {
  if (CaptionToDisplay) return CaptionToDisplay(caption);
  gchar* valid = g_utf8_make_valid(caption.data(), static_cast<gssize>(caption.size()));
  std::string text(valid);
  g_free(valid);
  return text;
}

const ContentsNode* TTreeViewEx::Selected() const {
  GtkTreeIter row;
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view()), nullptr, &row)) return nullptr;
  return model_.NodeOf(&row);
}

void TTreeViewEx::Select(const ContentsNode* node) {
  // Also true when both are null, so clearing an empty selection ends here.
  if (node == Selected()) return;
  if (node == nullptr) {
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view()));
    return;
  }
  TreePath path = model_.PathOf(*node);
  // A top-level path has depth 1 and no ancestors to open. For a node at 2:0:1 the parent path 2:0
  // is expanded, which opens 2 and 2:0 and leaves the node's own children as they were.
  if (gtk_tree_path_get_depth(path.get()) > 1) {
    TreePath parent(gtk_tree_path_copy(path.get()));
    gtk_tree_path_up(parent.get());
    gtk_tree_view_expand_to_path(view(), parent.get());
  }
  // The cursor goes with the selection, so the keyboard continues from it.
  gtk_tree_view_set_cursor(view(), path.get(), nullptr, FALSE);
}

bool TTreeViewEx::Expanded(const ContentsNode& node) const {
  return gtk_tree_view_row_expanded(view(), model_.PathOf(node).get());
}

void TTreeViewEx::SetExpanded(const ContentsNode& node, bool expanded) {
  TreePath path = model_.PathOf(node);
  // FALSE opens just the node's own children, not the levels below them.
  if (expanded)
    gtk_tree_view_expand_row(view(), path.get(), FALSE);
  else
    gtk_tree_view_collapse_row(view(), path.get());
}

void TTreeViewEx::SetImages(std::vector<platform::GObjectHandle<GdkPixbuf>> images) {
  images_ = std::move(images);
  gtk_cell_renderer_set_visible(picture_renderer_, !images_.empty());
  // No row of the model changed, so the view has to be told to draw again.
  gtk_widget_queue_draw(Widget());
}

void TTreeViewEx::SetPictureOfRow(GtkCellRenderer* renderer, GtkTreeIter* row) {
  const ContentsNode* node = model_.NodeOf(row);
  // One renderer serves every row, so null is set as well; otherwise the picture of the row drawn
  // before would show here.
  g_object_set(renderer, "pixbuf", node != nullptr ? DrawnPicture(*node) : nullptr, nullptr);
}

GdkPixbuf* TTreeViewEx::DrawnPicture(const ContentsNode& node) {
  // Starts from the index stored with the node, which the handler may overwrite through its
  // reference. With three pictures, 0 to 2 are drawn, while -1 or 3 gives null.
  int index = node.ImageIndex;
  if (OnGetImageIndex) OnGetImageIndex(*this, node, index);
  // An index outside the list shows no picture rather than a stale one.
  bool known = index >= 0 && static_cast<size_t>(index) < images_.size();
  return known ? images_[static_cast<size_t>(index)].get() : nullptr;
}

}  // namespace onebook::contents
