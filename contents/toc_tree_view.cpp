#include "contents/toc_tree_view.h"

namespace onebook::contents {

TTreeViewEx::TTreeViewEx()
    : model_(ContentsModel::create(nodes_, [this](const std::string& caption) { return DisplayCaption(caption); })) {
  set_model(model_);
  set_headers_visible(false);
  get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  get_selection()->set_select_function(
      [this](const Glib::RefPtr<Gtk::TreeModel>&, const Gtk::TreeModel::Path&, bool) { return !taking_focus_; });
  get_selection()->signal_changed().connect([this] {
    if (OnChange) OnChange(*this);
  });
  column_.pack_start(picture_renderer_, false);
  column_.pack_start(caption_renderer_, true);
  column_.add_attribute(caption_renderer_.property_text(), model_->columns().caption);
  column_.set_cell_data_func(picture_renderer_, [this](Gtk::CellRenderer* renderer, const Gtk::TreeModel::iterator& row) {
    SetPictureOfRow(renderer, row);
  });
  picture_renderer_.set_visible(false);  // until there is a picture list
  append_column(column_);
}

TTreeViewEx::~TTreeViewEx() { unset_model(); }

void TTreeViewEx::ChangeNodes(const std::function<void()>& change) {
  // The view lets go of every row first: clearing its selection raises
  // OnChange, whose handler may still look at the selected node.
  unset_model();
  change();
  model_->Invalidate();
  set_model(model_);
}

void TTreeViewEx::LoadFromStream(ContentsStream* stream) {
  if (stream == nullptr) return;
  ChangeNodes([&] {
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
  node.data = std::move(data);
  model_->RowAppended(node);
  return node;
}

Glib::ustring TTreeViewEx::DisplayCaption(const std::string& caption) const {
  if (CaptionToDisplay) return CaptionToDisplay(caption);
  gchar* valid = g_utf8_make_valid(caption.data(), static_cast<gssize>(caption.size()));
  Glib::ustring text(valid);
  g_free(valid);
  return text;
}

const ContentsNode* TTreeViewEx::Selected() const {
  return model_->NodeOf(const_cast<TTreeViewEx*>(this)->get_selection()->get_selected());
}

void TTreeViewEx::Select(const ContentsNode* node) {
  if (node == Selected()) return;
  if (node == nullptr) {
    get_selection()->unselect_all();
    return;
  }
  Gtk::TreeModel::Path path = model_->PathOf(*node);
  if (path.size() > 1) {
    Gtk::TreeModel::Path parent = path;
    parent.up();
    expand_to_path(parent);
  }
  // The cursor goes with the selection, so the keyboard continues from it.
  set_cursor(path);
}

bool TTreeViewEx::Expanded(const ContentsNode& node) const {
  return const_cast<TTreeViewEx*>(this)->row_expanded(model_->PathOf(node));
}

void TTreeViewEx::SetExpanded(const ContentsNode& node, bool expanded) {
  Gtk::TreeModel::Path path = model_->PathOf(node);
  if (expanded)
    expand_row(path, false);
  else
    collapse_row(path);
}

void TTreeViewEx::SetImages(std::vector<Glib::RefPtr<Gdk::Pixbuf>> images) {
  images_ = std::move(images);
  picture_renderer_.set_visible(!images_.empty());
  queue_draw();
}

void TTreeViewEx::SetPictureOfRow(Gtk::CellRenderer* renderer, const Gtk::TreeModel::iterator& row) {
  auto* picture = static_cast<Gtk::CellRendererPixbuf*>(renderer);
  const ContentsNode* node = model_->NodeOf(row);
  int index = node != nullptr ? node->ImageIndex : -1;
  if (node != nullptr && OnGetImageIndex) OnGetImageIndex(*this, *node, index);
  // An index outside the list shows no picture rather than a stale one.
  bool known = index >= 0 && static_cast<size_t>(index) < images_.size();
  picture->property_pixbuf() = known ? images_[static_cast<size_t>(index)] : Glib::RefPtr<Gdk::Pixbuf>();
}

Glib::RefPtr<Gdk::Pixbuf> TTreeViewEx::DrawnPicture(const ContentsNode& node) {
  SetPictureOfRow(&picture_renderer_, model_->get_iter(model_->PathOf(node)));
  return picture_renderer_.property_pixbuf().get_value();
}

void TTreeViewEx::on_grab_focus() {
  taking_focus_ = true;
  Gtk::TreeView::on_grab_focus();
  taking_focus_ = false;
}

bool TTreeViewEx::on_focus(Gtk::DirectionType direction) {
  taking_focus_ = true;
  bool taken = Gtk::TreeView::on_focus(direction);
  taking_focus_ = false;
  return taken;
}

}  // namespace onebook::contents
