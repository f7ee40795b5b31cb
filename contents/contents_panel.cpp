/*
 * Builds the contents panel and passes what the user does in it on to the window. The constructor
 * stacks a header row, a separator and the scrolled tree in one box, and connects the button and
 * the tree to handlers that capture the panel. A selection change ends in TOCtreeChange, which
 * hands a page name to OnOpenPage and may then take the keyboard focus. The tree's pictures are
 * drawn with cairo at construction, and TOCtreeGetImageIndex picks among them by position.
 */
#include "contents/contents_panel.h"

#include <optional>
#include <string_view>
#include <vector>

#include "contents/toc_node_data.h"
#include "platform/gtk_compat.h"

namespace onebook::contents {
namespace {

// Picture indexes in the contents tree's picture list.
constexpr int kClosedBook = 0;
constexpr int kOpenBook = 1;
constexpr int kPage = 2;
// The painters use fixed coordinates for a 16 by 16 picture, so changing this alone crops or pads
// the drawings without scaling them.
constexpr int kPictureSize = 16;

using Painter = void (*)(cairo_t*);

platform::GObjectHandle<GdkPixbuf> Paint(Painter paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPictureSize, kPictureSize);
  cairo_t* c = cairo_create(surface);
  cairo_set_line_width(c, 1);
  paint(c);
  cairo_destroy(c);
  // Pending drawing must reach the surface before its pixels are read. The pixbuf gets its own
  // copy of them, so the surface can be destroyed afterwards.
  cairo_surface_flush(surface);
  auto picture = platform::GObjectHandle<GdkPixbuf>::Adopt(
      gdk_pixbuf_get_from_surface(surface, 0, 0, kPictureSize, kPictureSize));
  cairo_surface_destroy(surface);
  return picture;
}

void ClosedBook(cairo_t* c) {
  cairo_rectangle(c, 3.5, 1.5, 10, 13);  // cover
  cairo_set_source_rgb(c, 0.16, 0.32, 0.62);
  // Keeps the path, so that the stroke below outlines the same rectangle.
  cairo_fill_preserve(c);
  cairo_set_source_rgb(c, 0.06, 0.14, 0.34);
  cairo_stroke(c);
  // Filled with the outline colour still set. It spans x 3 to 5 and so covers the cover's left
  // edge, whose stroke runs from 3 to 4.
  cairo_rectangle(c, 3, 1, 2, 14);  // spine
  cairo_fill(c);
  cairo_move_to(c, 7, 5.5);  // title label
  cairo_line_to(c, 12, 5.5);
  cairo_set_source_rgb(c, 0.95, 0.88, 0.55);
  cairo_stroke(c);
}

void OpenBook(cairo_t* c) {
  // `side` mirrors the x offsets around the middle at 8: the outer edge falls at 0.5 for -1 and at
  // 15.5 for 1.
  for (int side : {-1, 1}) {  // two pages bending away from the spine
    cairo_move_to(c, 8, 4.5);
    cairo_curve_to(c, 8 + side * 2, 3, 8 + side * 5, 3, 8 + side * 7.5, 3.5);
    cairo_line_to(c, 8 + side * 7.5, 12.5);
    cairo_curve_to(c, 8 + side * 5, 12, 8 + side * 2, 12, 8, 13.5);
    cairo_close_path(c);
    cairo_set_source_rgb(c, 1, 1, 1);
    cairo_fill_preserve(c);
    cairo_set_source_rgb(c, 0.06, 0.14, 0.34);
    cairo_stroke(c);
  }
  cairo_set_source_rgb(c, 0.55, 0.55, 0.6);  // lines of text
  for (double y : {6.5, 8.5, 10.5}) {
    cairo_move_to(c, 2.5, y);
    cairo_line_to(c, 6, y);
    cairo_move_to(c, 10, y);
    cairo_line_to(c, 13.5, y);
  }
  cairo_stroke(c);
}

void Page(cairo_t* c) {
  cairo_move_to(c, 3.5, 1.5);  // sheet with a folded corner
  cairo_line_to(c, 9.5, 1.5);
  cairo_line_to(c, 12.5, 4.5);
  cairo_line_to(c, 12.5, 14.5);
  cairo_line_to(c, 3.5, 14.5);
  cairo_close_path(c);
  cairo_set_source_rgb(c, 1, 1, 1);
  cairo_fill_preserve(c);
  cairo_set_source_rgb(c, 0.3, 0.3, 0.35);
  cairo_stroke(c);
  // The two edges of the fold, which close the corner cut off by the slanted line above.
  cairo_move_to(c, 9.5, 1.5);
  cairo_line_to(c, 9.5, 4.5);
  cairo_line_to(c, 12.5, 4.5);
  cairo_stroke(c);
  cairo_set_source_rgb(c, 0.55, 0.55, 0.6);
  for (double y : {6.5, 8.5, 10.5, 12.5}) {
    cairo_move_to(c, 5, y);
    cairo_line_to(c, 11, y);
  }
  cairo_stroke(c);
}

// The closed book, the open book and the page, in picture-index order.
std::vector<platform::GObjectHandle<GdkPixbuf>> ImagesVST2() {
  std::vector<platform::GObjectHandle<GdkPixbuf>> images;
  // A picture's place in this list is its index, so the order must match kClosedBook, kOpenBook
  // and kPage; a swap would still compile but show the wrong pictures.
  for (Painter paint : {ClosedBook, OpenBook, Page}) images.push_back(Paint(paint));
  return images;
}

void CloseClicked(GtkButton*, gpointer panel) {
  auto* self = static_cast<ContentsPanel*>(panel);
  if (self->OnClose) self->OnClose();
}

}  // namespace

ContentsPanel::ContentsPanel()
    : box_(platform::SinkWidget<GtkWidget>(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))),
      TocLabel(gtk_label_new(nullptr)),
      SpeedButton11(gtk_button_new()),
      Bevel4(gtk_separator_new(GTK_ORIENTATION_HORIZONTAL)) {
  gtk_label_set_markup(GTK_LABEL(TocLabel), "<b>Table of Contents</b>");
  gtk_widget_set_halign(TocLabel, GTK_ALIGN_START);
  gtk_widget_set_hexpand(TocLabel, TRUE);
  gtk_widget_set_margin_start(TocLabel, 14);
  gtk_widget_set_margin_top(TocLabel, 6);
  GtkWidget* close_caption = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(close_caption), "<b>X</b>");
  platform::SetButtonChild(SpeedButton11, close_caption);
  platform::MakeFlat(SpeedButton11);
  gtk_widget_set_tooltip_text(SpeedButton11, "Close");
  platform::SetAccessibleName(SpeedButton11, "Close");  // read out as what it does, not as its "X"
  gtk_widget_set_focus_on_click(SpeedButton11, FALSE);
  // `this` is also the key by which the destructor finds and disconnects this handler.
  g_signal_connect(SpeedButton11, "clicked", G_CALLBACK(CloseClicked), this);
  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  platform::AppendToBox(header, TocLabel);
  platform::AppendToBox(header, SpeedButton11);
  gtk_widget_set_margin_start(Bevel4, 4);
  gtk_widget_set_margin_end(Bevel4, 4);
  gtk_widget_set_margin_top(Bevel4, 2);
  gtk_widget_set_margin_bottom(Bevel4, 2);

  TOCtree.SetImages(ImagesVST2());
  // Turns off GTK's own type-to-search in the tree.
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(TOCtree.Widget()), FALSE);
  TOCtree.OnChange = [this](TTreeViewEx&) { TOCtreeChange(); };
  TOCtree.OnGetImageIndex = [this](TTreeViewEx&, const ContentsNode& node, int& index) {
    TOCtreeGetImageIndex(node, index);
  };
  TOCtree.OnRequestDataSize = [this](TTreeViewEx&, const ContentsNode& node, int32_t& size) {
    TOCtreeRequestDataSize(node, size);
  };
  GtkWidget* scroller = platform::NewScrolledWindow(TOCtree.Widget(), true);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_vexpand(scroller, TRUE);

  platform::AppendToBox(Widget(), header);
  platform::AppendToBox(Widget(), Bevel4);
  platform::AppendToBox(Widget(), scroller);
}

ContentsPanel::~ContentsPanel() {
  // The box may outlive the panel in its window: it calls back no more.
  g_signal_handlers_disconnect_by_data(SpeedButton11, this);
  // TOCtree is destroyed only after this body has run, so a late selection change must not find a
  // handler that still points at the panel.
  TOCtree.OnChange = nullptr;
}

bool ContentsPanel::Shown() const {
  GtkWidget* area = gtk_widget_get_parent(Widget());
  // gtk_widget_get_visible reads just the widget's own flag, so a hidden parent has to be checked
  // separately.
  return gtk_widget_get_visible(Widget()) && area != nullptr && gtk_widget_get_visible(area);
}

void ContentsPanel::TOCtreeChange() {
  // The node selected now, not the one an event was about: selections made
  // one after another each see their own.
  const ContentsNode* node = TOCtree.Selected();
  std::optional<std::string_view> page = node ? PageName(*node) : std::nullopt;
  if (page && OnOpenPage) OnOpenPage(std::string(*page));
  // The tree keeps the keyboard once the first page is in; before that the
  // page must get it.
  if (FirstPageLoaded && FirstPageLoaded() && Shown()) gtk_widget_grab_focus(TOCtree.Widget());
}

// Depth decides first: a node below the top level shows the page even if it has children, and only
// top-level nodes change picture when expanded.
void ContentsPanel::TOCtreeGetImageIndex(const ContentsNode& node, int& image_index) const {
  if (node.parent() != nullptr)
    image_index = kPage;
  else
    image_index = TOCtree.Expanded(node) ? kOpenBook : kClosedBook;
}

// The answer is the same for each node, so the node itself is ignored.
void ContentsPanel::TOCtreeRequestDataSize(const ContentsNode&, int32_t& size) const {
  size = static_cast<int32_t>(kTocNodeDataSize);
}

}  // namespace onebook::contents
