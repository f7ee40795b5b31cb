// The toolbar's widgets: flat buttons of a fixed size with a picture above
// a caption, and the logo at the toolbar's right end.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "settings/colour_conversion.h"

namespace onebook::viewer {

// A toolbar button. It is exactly the size it is given whatever its
// caption: a caption wider than the button is clipped at the button's
// edges, as are pictures taller than it. The picture's bottom-left pixel
// colour is transparent, so pictures drawn on a plain background sit on the
// toolbar's own colour.
class ToolbarButton : public Gtk::Button {
 public:
  ToolbarButton();

  void set_caption(const std::string& utf8_caption);
  const std::string& caption() const { return caption_; }
  // What the button does, in a few words, and the key that does the same
  // (may be empty). The tooltip and the accessible name are the caption,
  // or this description when the caption is empty; the tooltip adds the key.
  void set_description(const std::string& description, const std::string& key);
  // Null removes the picture.
  void set_picture(const Glib::RefPtr<Gdk::Pixbuf>& picture);
  Glib::RefPtr<Gdk::Pixbuf> picture() const { return picture_; }
  // Nothing: the theme's text colour.
  void set_caption_colour(std::optional<Gdk::RGBA> colour);
  std::optional<Gdk::RGBA> caption_colour() const { return caption_colour_; }
  void set_button_size(int width, int height);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void Explain();

  std::string caption_;
  std::string description_;
  std::string key_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;  // with its transparent colour applied
  std::optional<Gdk::RGBA> caption_colour_;
  int width_ = 57;
  int height_ = 48;
};

// The logo: a picture at the toolbar's right end with a hand pointer, as
// wide as its picture and as high as the toolbar. The picture is centred,
// or stretched over the whole logo area when asked.
class ToolbarLogo : public Gtk::DrawingArea {
 public:
  ToolbarLogo();

  // Null leaves an empty logo of 0 x 0.
  void set_picture(const Glib::RefPtr<Gdk::Pixbuf>& picture);
  Glib::RefPtr<Gdk::Pixbuf> picture() const { return picture_; }
  void set_stretch(bool stretch);
  bool stretch() const { return stretch_; }

  sigc::signal<void>& signal_click() { return click_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_realize() override;

 private:
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  bool stretch_ = false;
  sigc::signal<void> click_;
};

// The built-in pictures: 16 x 16 for button `row` (0 Back ... 9 Content) and
// the 32 x 32 logo, each on a magenta (FF00FF) background.
Glib::RefPtr<Gdk::Pixbuf> BuiltInButtonPicture(std::size_t row);
Glib::RefPtr<Gdk::Pixbuf> BuiltInLogoPicture();

// The desktop's colour for a system colour index, from the GTK theme of
// `widget`, or the classic value where the theme has none.
settings::Rgb ThemeSystemColour(Gtk::Widget& widget, int index);

}  // namespace onebook::viewer
