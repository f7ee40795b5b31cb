// The toolbar: its widgets, its built-in pictures, and set_toolbar, which
// builds it from the book's settings.
#include "viewer/toolbar.h"

#include "archive/entry_format.h"

#include <algorithm>
#include <cmath>

#include "archive/book_image.h"
#include "settings/window_layout.h"
#include "viewer/main_window.h"
#include "viewer/windows_bitmap.h"

namespace onebook::viewer {

namespace {

// Room between a button's picture and its caption, as speed buttons have it.
constexpr int kPictureCaptionSpacing = 4;
// The panel is this much higher than its buttons; the buttons stand this far
// below its top.
constexpr int kPanelExtraHeight = 6;
constexpr int kButtonTop = 1;
// The keys that do what a button does, by row; the window handles them.
constexpr std::array<std::string_view, settings::kToolbarButtonCount> kButtonKeys = {"Alt+Left", "Alt+Right"};

// X11 cannot place or size anything beyond 16 bits; a book's absurd button
// size is held to that rather than handed on to the toolkit.
constexpr int64_t kLargestCoordinate = 32767;

int ClampCoordinate(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, kLargestCoordinate));
}

Gdk::RGBA ToRgba(const settings::Rgb& colour) {
  Gdk::RGBA rgba;
  rgba.set_rgba_u(static_cast<gushort>(colour.red * 257), static_cast<gushort>(colour.green * 257),
                  static_cast<gushort>(colour.blue * 257));
  return rgba;
}

// The bottom-left pixel's colour becomes transparent.
Glib::RefPtr<Gdk::Pixbuf> WithTransparentBackground(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  if (!picture) return picture;
  const guint8* pixel = picture->get_pixels() +
                        static_cast<ptrdiff_t>(picture->get_height() - 1) * picture->get_rowstride();
  return picture->add_alpha(true, pixel[0], pixel[1], pixel[2]);
}

// The built-in pictures' background colour.
constexpr guint8 kMagenta[] = {0xFF, 0x00, 0xFF};

}  // namespace

// --- ToolbarButton ------------------------------------------------------------

ToolbarButton::ToolbarButton() {
  set_relief(Gtk::RELIEF_NONE);  // flat until the pointer is over it
  set_can_focus(false);
}

void ToolbarButton::set_caption(const std::string& utf8_caption) {
  caption_ = utf8_caption;
  Explain();
  queue_draw();
}

void ToolbarButton::set_description(const std::string& description, const std::string& key) {
  description_ = description;
  key_ = key;
  Explain();
}

void ToolbarButton::Explain() {
  const std::string& name = caption_.empty() ? description_ : caption_;
  set_tooltip_text(key_.empty() ? name : name + " (" + key_ + ")");
  get_accessible()->set_name(name);
}

void ToolbarButton::set_picture(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  picture_ = WithTransparentBackground(picture);
  queue_draw();
}

void ToolbarButton::set_caption_colour(std::optional<Gdk::RGBA> colour) {
  caption_colour_ = colour;
  queue_draw();
}

void ToolbarButton::set_button_size(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  queue_resize();
}

Gtk::SizeRequestMode ToolbarButton::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

void ToolbarButton::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = width_; }

void ToolbarButton::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = height_; }

void ToolbarButton::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = width_;
}

void ToolbarButton::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = height_;
}

bool ToolbarButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  Gtk::Button::on_draw(cr);  // background and, under the pointer, the frame
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  cr->save();
  cr->rectangle(0, 0, width, height);
  cr->clip();

  auto layout = create_pango_layout(caption_);
  int text_width = 0, text_height = 0;
  if (!caption_.empty()) layout->get_pixel_size(text_width, text_height);
  const int picture_width = picture_ ? picture_->get_width() : 0;
  const int picture_height = picture_ ? picture_->get_height() : 0;
  const int spacing = picture_ && !caption_.empty() ? kPictureCaptionSpacing : 0;
  // Picture and caption are centred as one block; what does not fit is cut
  // off at the edges, never widening the button.
  const int top = (height - (picture_height + spacing + text_height) + 1) / 2;
  if (picture_) {
    Gdk::Cairo::set_source_pixbuf(cr, picture_, (width - picture_width + 1) / 2, top);
    cr->paint();
  }
  if (!caption_.empty()) {
    Gdk::RGBA colour = caption_colour_.value_or(get_style_context()->get_color(get_state_flags()));
    Gdk::Cairo::set_source_rgba(cr, colour);
    cr->move_to((width - text_width + 1) / 2, top + picture_height + spacing);
    layout->show_in_cairo_context(cr);
  }
  cr->restore();
  return true;
}

// --- ToolbarLogo --------------------------------------------------------------

ToolbarLogo::ToolbarLogo() {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  signal_button_release_event().connect([this](GdkEventButton* event) {
    if (event->button == 1) click_.emit();
    return true;
  });
}

void ToolbarLogo::set_picture(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  picture_ = picture;
  set_size_request(picture ? picture->get_width() : 0, picture ? picture->get_height() : 0);
  queue_draw();
}

void ToolbarLogo::set_stretch(bool stretch) {
  stretch_ = stretch;
  queue_draw();
}

void ToolbarLogo::on_realize() {
  Gtk::DrawingArea::on_realize();
  get_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
}

bool ToolbarLogo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!picture_) return true;
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  if (stretch_) {
    cr->scale(static_cast<double>(width) / picture_->get_width(),
              static_cast<double>(height) / picture_->get_height());
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
  } else {
    Gdk::Cairo::set_source_pixbuf(cr, picture_, (width - picture_->get_width()) / 2,
                                  (height - picture_->get_height()) / 2);
  }
  cr->paint();
  return true;
}

// --- Built-in pictures --------------------------------------------------------

namespace {

Glib::RefPtr<Gdk::Pixbuf> DrawPicture(int size, const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& draw) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, size, size);
  auto cr = Cairo::Context::create(surface);
  // Pixels either of the picture or of the background, never a blend of
  // both: a blended edge would keep a magenta tint where the background
  // turns transparent.
  cr->set_antialias(Cairo::ANTIALIAS_NONE);
  cr->set_source_rgb(kMagenta[0] / 255.0, kMagenta[1] / 255.0, kMagenta[2] / 255.0);
  cr->paint();
  cr->set_line_width(1.5);
  draw(cr);
  surface->flush();
  return Gdk::Pixbuf::create(Cairo::RefPtr<Cairo::Surface>(surface), 0, 0, size, size);
}

void Polygon(const Cairo::RefPtr<Cairo::Context>& cr, std::initializer_list<std::pair<double, double>> points) {
  bool first = true;
  for (auto [x, y] : points) {
    if (first) cr->move_to(x, y);
    else cr->line_to(x, y);
    first = false;
  }
  cr->close_path();
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> BuiltInButtonPicture(std::size_t row) {
  return DrawPicture(16, [row](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(0.1, 0.3, 0.6);
    switch (row) {
      case 0: Polygon(cr, {{2, 8}, {9, 2}, {9, 6}, {14, 6}, {14, 10}, {9, 10}, {9, 14}}); cr->fill(); break;
      case 1: Polygon(cr, {{14, 8}, {7, 2}, {7, 6}, {2, 6}, {2, 10}, {7, 10}, {7, 14}}); cr->fill(); break;
      case 2:
        cr->arc(8, 8, 5, 0.3, 2 * M_PI - 0.3);
        cr->stroke();
        Polygon(cr, {{13, 2}, {14, 7}, {9, 6}});
        cr->fill();
        break;
      case 3: Polygon(cr, {{8, 2}, {15, 8}, {13, 8}, {13, 14}, {3, 14}, {3, 8}, {1, 8}}); cr->fill(); break;
      case 4: cr->set_source_rgb(0.8, 0.1, 0.1); cr->rectangle(3, 3, 10, 10); cr->fill(); break;
      case 5:
        cr->arc(6.5, 6.5, 4, 0, 2 * M_PI);
        cr->stroke();
        cr->set_line_width(2.5);
        cr->move_to(9.5, 9.5);
        cr->line_to(14, 14);
        cr->stroke();
        break;
      case 6:
        cr->rectangle(4, 2, 8, 4);
        cr->rectangle(2, 6, 12, 6);
        cr->fill();
        cr->set_source_rgb(1, 1, 1);
        cr->rectangle(4, 10, 8, 4);
        cr->fill();
        break;
      case 7:
        cr->arc(8, 8, 6.5, 0, 2 * M_PI);
        cr->fill();
        cr->set_source_rgb(1, 1, 1);
        cr->rectangle(7, 7, 2, 5);
        cr->rectangle(7, 4, 2, 2);
        cr->fill();
        break;
      case 8:
        cr->rectangle(2.5, 1.5, 7, 13);
        cr->stroke();
        Polygon(cr, {{15, 8}, {11, 4}, {11, 7}, {6, 7}, {6, 9}, {11, 9}, {11, 12}});
        cr->fill();
        break;
      default:
        for (int line = 0; line < 4; ++line) cr->rectangle(line % 2 ? 5 : 2, 2 + line * 3.5, line % 2 ? 9 : 12, 2);
        cr->fill();
        break;
    }
  });
}

Glib::RefPtr<Gdk::Pixbuf> BuiltInLogoPicture() {
  return DrawPicture(32, [](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(0.1, 0.3, 0.6);
    Polygon(cr, {{3, 6}, {15, 4}, {16, 6}, {17, 4}, {29, 6}, {29, 27}, {17, 25}, {16, 27}, {15, 25}, {3, 27}});
    cr->fill();
    cr->set_source_rgb(1, 1, 1);
    for (int line = 0; line < 4; ++line) {
      cr->rectangle(6, 9 + line * 4, 7, 1.5);
      cr->rectangle(19, 9 + line * 4, 7, 1.5);
    }
    cr->fill();
  });
}

settings::Rgb ThemeSystemColour(Gtk::Widget& widget, int index) {
  const std::string_view name = settings::ThemeColourName(index);
  Gdk::RGBA colour;
  if (!name.empty() && widget.get_style_context()->lookup_color(std::string(name), colour))
    return {static_cast<uint8_t>(std::lround(colour.get_red() * 255)),
            static_cast<uint8_t>(std::lround(colour.get_green() * 255)),
            static_cast<uint8_t>(std::lround(colour.get_blue() * 255))};
  return settings::ClassicSystemColour(index);
}

// --- The toolbar of the main window ---------------------------------------------

std::array<ToolbarButton*, settings::kToolbarButtonCount> TBB1::ToolbarButtons() {
  return {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4, &SpeedButton5,
          &SpeedButton6, &SpeedButton7, &SpeedButton8, &SpeedButton9, &SpeedButton12};
}

void TBB1::BuildToolbar() {
  const std::array<void (TBB1::*)(), settings::kToolbarButtonCount> handlers = {
      &TBB1::SpeedButton1Click, &TBB1::SpeedButton2Click, &TBB1::SpeedButton3Click, &TBB1::SpeedButton4Click,
      &TBB1::SpeedButton5Click, &TBB1::SpeedButton6Click, &TBB1::SpeedButton7Click, &TBB1::SpeedButton8Click,
      &TBB1::SpeedButton9Click, &TBB1::SpeedButton12Click};
  auto buttons = ToolbarButtons();
  for (std::size_t row = 0; row < buttons.size(); ++row) {
    ToolbarButton& button = *buttons[row];
    button.set_caption(std::string(settings::kToolbarButtons[row].design_caption));
    button.set_description(std::string(settings::ToolbarButtonDescription(row, settings_.options)),
                           std::string(kButtonKeys[row]));
    button.set_picture(BuiltInButtonPicture(row));
    button.signal_clicked().connect([this, handler = handlers[row]] { (this->*handler)(); });
    // Hidden until set_toolbar shows the book's buttons.
    button.set_no_show_all(true);
    toolbar_buttons_.put(button, 0, kButtonTop);
  }
  // Magenta is the built-in logo's transparent colour, as it is the
  // buttons': the logo stands on the toolbar's own colour.
  Image1.set_picture(BuiltInLogoPicture()->add_alpha(true, kMagenta[0], kMagenta[1], kMagenta[2]));
  Image1.set_size_request(48, 50);
  Image1.signal_click().connect([this] { Image1Click(); });
  Panel1.set_size_request(-1, 50);
  Panel1.pack_start(toolbar_buttons_, Gtk::PACK_EXPAND_WIDGET);
  Panel1.pack_end(Image1, Gtk::PACK_SHRINK);
  Panel1.get_style_context()->add_provider(panel_colour_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void TBB1::ApplyButtonCaptions() {
  auto buttons = ToolbarButtons();
  for (std::size_t row = 0; row < buttons.size(); ++row) {
    buttons[row]->set_caption(encoding_.ToDisplay(settings_.button_captions[row]));
    buttons[row]->set_description(std::string(settings::ToolbarButtonDescription(row, settings_.options)),
                                  std::string(kButtonKeys[row]));
  }
}

std::string TBB1::SearchButtonCaption() const { return SpeedButton6.caption(); }

std::optional<Gdk::RGBA> TBB1::ToolbarColour(const std::string& text) {
  const settings::ColourValue value = settings::StringToColor(text);
  auto rgb = settings::ColourToRgb(value, [this](int index) { return ThemeSystemColour(*this, index); });
  if (!rgb) return std::nullopt;
  return ToRgba(*rgb);
}

void TBB1::set_toolbar(int32_t width, int32_t height) {
  if (settings_.options.hides_toolbar) {
    Panel1.hide();
    Panel1.set_no_show_all(true);
    Panel1.set_sensitive(false);
    return;
  }
  Panel1.set_size_request(-1, ClampCoordinate(int64_t{height} + kPanelExtraHeight));

  if (!settings_.bgColor.empty()) {
    if (auto colour = ToolbarColour(settings_.bgColor))
      panel_colour_->load_from_data("box { background-color: " + colour->to_string() + "; }");
  }
  auto buttons = ToolbarButtons();
  if (!settings_.txColor.empty()) {
    // Every button, shown or not, takes the colour; the text is converted
    // once for each, so a bad colour fails at the first.
    for (ToolbarButton* button : buttons) button->set_caption_colour(ToolbarColour(settings_.txColor));
  }
  for (ToolbarButton* button : buttons) button->set_button_size(ClampCoordinate(width), ClampCoordinate(height));

  for (const settings::ToolbarPlace& place : settings::ToolbarPlacement(settings_.options.shows_button, width)) {
    ToolbarButton& button = *buttons[place.row];
    toolbar_buttons_.move(button, ClampCoordinate(place.left), kButtonTop);
    button.set_no_show_all(false);
    button.show();
  }

  if (settings_.options.logo == settings::LogoChoice::kFromBook) {
    Image1.set_picture(LoadWindowsBitmap(book_.FindEntry(archive::kLogoEntry), *pictures_));
    if (settings_.options.stretches_logo) Image1.set_stretch(true);
  } else if (settings_.options.logo == settings::LogoChoice::kHidden) {
    Image1.hide();
    Image1.set_no_show_all(true);
  }

  for (std::size_t row = 0; row < buttons.size(); ++row) {
    std::string bytes = book_.FindEntry(settings::kToolbarButtons[row].picture_entry);
    if (!bytes.empty()) buttons[row]->set_picture(LoadWindowsBitmap(bytes, *pictures_));
  }
}

}  // namespace onebook::viewer
