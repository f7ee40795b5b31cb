#include "contents/contents_panel.h"

#include <cairomm/cairomm.h>

#include <optional>
#include <string_view>
#include <vector>

#include "contents/toc_node_data.h"

namespace onebook::contents {
namespace {

// Picture indexes in the contents tree's picture list.
constexpr int kClosedBook = 0;
constexpr int kOpenBook = 1;
constexpr int kPage = 2;
constexpr int kPictureSize = 16;

using Painter = void (*)(const Cairo::RefPtr<Cairo::Context>&);

Glib::RefPtr<Gdk::Pixbuf> Paint(Painter paint) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kPictureSize, kPictureSize);
  auto context = Cairo::Context::create(surface);
  context->set_line_width(1);
  paint(context);
  surface->flush();
  return Gdk::Pixbuf::create(surface, 0, 0, kPictureSize, kPictureSize);
}

void ClosedBook(const Cairo::RefPtr<Cairo::Context>& c) {
  c->rectangle(3.5, 1.5, 10, 13);  // cover
  c->set_source_rgb(0.16, 0.32, 0.62);
  c->fill_preserve();
  c->set_source_rgb(0.06, 0.14, 0.34);
  c->stroke();
  c->rectangle(3, 1, 2, 14);  // spine
  c->fill();
  c->move_to(7, 5.5);  // title label
  c->line_to(12, 5.5);
  c->set_source_rgb(0.95, 0.88, 0.55);
  c->stroke();
}

void OpenBook(const Cairo::RefPtr<Cairo::Context>& c) {
  for (int side : {-1, 1}) {  // two pages bending away from the spine
    c->move_to(8, 4.5);
    c->curve_to(8 + side * 2, 3, 8 + side * 5, 3, 8 + side * 7.5, 3.5);
    c->line_to(8 + side * 7.5, 12.5);
    c->curve_to(8 + side * 5, 12, 8 + side * 2, 12, 8, 13.5);
    c->close_path();
    c->set_source_rgb(1, 1, 1);
    c->fill_preserve();
    c->set_source_rgb(0.06, 0.14, 0.34);
    c->stroke();
  }
  c->set_source_rgb(0.55, 0.55, 0.6);  // lines of text
  for (double y : {6.5, 8.5, 10.5}) {
    c->move_to(2.5, y);
    c->line_to(6, y);
    c->move_to(10, y);
    c->line_to(13.5, y);
  }
  c->stroke();
}

void Page(const Cairo::RefPtr<Cairo::Context>& c) {
  c->move_to(3.5, 1.5);  // sheet with a folded corner
  c->line_to(9.5, 1.5);
  c->line_to(12.5, 4.5);
  c->line_to(12.5, 14.5);
  c->line_to(3.5, 14.5);
  c->close_path();
  c->set_source_rgb(1, 1, 1);
  c->fill_preserve();
  c->set_source_rgb(0.3, 0.3, 0.35);
  c->stroke();
  c->move_to(9.5, 1.5);
  c->line_to(9.5, 4.5);
  c->line_to(12.5, 4.5);
  c->stroke();
  c->set_source_rgb(0.55, 0.55, 0.6);
  for (double y : {6.5, 8.5, 10.5, 12.5}) {
    c->move_to(5, y);
    c->line_to(11, y);
  }
  c->stroke();
}

// The closed book, the open book and the page, in picture-index order.
std::vector<Glib::RefPtr<Gdk::Pixbuf>> ImagesVST2() { return {Paint(ClosedBook), Paint(OpenBook), Paint(Page)}; }

}  // namespace

ContentsPanel::ContentsPanel() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  TocLabel.set_markup("<b>Table of Contents</b>");
  TocLabel.set_halign(Gtk::ALIGN_START);
  TocLabel.set_margin_start(14);
  TocLabel.set_margin_top(6);
  auto* close_caption = Gtk::make_managed<Gtk::Label>();
  close_caption->set_markup("<b>X</b>");
  SpeedButton11.add(*close_caption);
  SpeedButton11.set_relief(Gtk::RELIEF_NONE);
  SpeedButton11.set_tooltip_text("Close");
  SpeedButton11.get_accessible()->set_name("Close");  // read out as what it does, not as its "X"
  SpeedButton11.set_focus_on_click(false);
  SpeedButton11.signal_clicked().connect([this] {
    if (OnClose) OnClose();
  });
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  header->pack_start(TocLabel, Gtk::PACK_EXPAND_WIDGET);
  header->pack_end(SpeedButton11, Gtk::PACK_SHRINK);
  Bevel4.set_margin_start(4);
  Bevel4.set_margin_end(4);

  TOCtree.SetImages(ImagesVST2());
  TOCtree.set_enable_search(false);
  TOCtree.OnChange = [this](TTreeViewEx&) { TOCtreeChange(); };
  TOCtree.OnGetImageIndex = [this](TTreeViewEx&, const ContentsNode& node, int& index) {
    TOCtreeGetImageIndex(node, index);
  };
  TOCtree.OnRequestDataSize = [this](TTreeViewEx&, const ContentsNode& node, int32_t& size) {
    TOCtreeRequestDataSize(node, size);
  };
  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_IN);
  scroller_.add(TOCtree);

  pack_start(*header, Gtk::PACK_SHRINK);
  pack_start(Bevel4, Gtk::PACK_SHRINK, 2);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
}

bool ContentsPanel::Shown() const {
  const Gtk::Widget* area = get_parent();
  return get_visible() && area != nullptr && area->get_visible();
}

void ContentsPanel::TOCtreeChange() {
  // The node selected now, not the one an event was about: selections made
  // one after another each see their own.
  const ContentsNode* node = TOCtree.Selected();
  std::optional<std::string_view> page = node ? PageName(*node) : std::nullopt;
  if (page && OnOpenPage) OnOpenPage(std::string(*page));
  // The tree keeps the keyboard once the first page is in; before that the
  // page must get it.
  if (FirstPageLoaded && FirstPageLoaded() && Shown()) TOCtree.grab_focus();
}

void ContentsPanel::TOCtreeGetImageIndex(const ContentsNode& node, int& image_index) const {
  if (node.parent() != nullptr)
    image_index = kPage;
  else
    image_index = TOCtree.Expanded(node) ? kOpenBook : kClosedBook;
}

void ContentsPanel::TOCtreeRequestDataSize(const ContentsNode&, int32_t& size) const {
  size = static_cast<int32_t>(kTocNodeDataSize);
}

}  // namespace onebook::contents
