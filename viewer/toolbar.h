// The toolbar's widgets: flat buttons of a fixed size with a picture above
// a caption, and the logo at the toolbar's right end.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/gobject_handle.h"
#include "settings/colour_conversion.h"
#include "viewer/windows_bitmap.h"

namespace onebook::viewer {

// A toolbar button. It is exactly the size it is given whatever its
// caption: a caption wider than the button is clipped at the button's
// edges, as are pictures taller than it. The picture's bottom-left pixel
// colour is transparent, so pictures drawn on a plain background sit on the
// toolbar's own colour.
class ToolbarButton {
 public:
  ToolbarButton();
  ~ToolbarButton();
  ToolbarButton(const ToolbarButton&) = delete;
  ToolbarButton& operator=(const ToolbarButton&) = delete;

  // The button, a GtkButton; the button keeps it alive while it lives.
  GtkWidget* widget() const { return widget_.get(); }
  bool is_visible() const { return gtk_widget_is_visible(widget()) != FALSE; }
  bool get_visible() const { return gtk_widget_get_visible(widget()) != FALSE; }

  void set_caption(const std::string& utf8_caption);
  const std::string& caption() const { return caption_; }
  // What the button does, in a few words, and the key that does the same
  // (may be empty). The tooltip and the accessible name are the caption,
  // or this description when the caption is empty; the tooltip adds the key.
  void set_description(const std::string& description, const std::string& key);
  // Null removes the picture.
  void set_picture(const Picture& picture);
  const Picture& picture() const { return picture_; }
  // Nothing: the theme's text colour.
  void set_caption_colour(std::optional<GdkRGBA> colour);
  std::optional<GdkRGBA> caption_colour() const { return caption_colour_; }
  void set_button_size(int width, int height);
  int button_width() const { return width_; }
  int button_height() const { return height_; }

  // The widget's drawing of picture and caption, over the button's own
  // background and frame, in a box of `width` x `height`.
  void Paint(cairo_t* cr, int width, int height) const;

 private:
  void Explain();

  platform::GObjectHandle<GtkWidget> widget_;
  std::string caption_;
  std::string description_;
  std::string key_;
  Picture picture_;  // with its transparent colour applied
  std::optional<GdkRGBA> caption_colour_;
  int width_ = 57;
  int height_ = 48;
};

// The logo: a picture at the toolbar's right end with a hand pointer, as
// wide as its picture and as high as the toolbar. The picture is centred,
// or stretched over the whole logo area when asked.
class ToolbarLogo {
 public:
  ToolbarLogo();
  ToolbarLogo(const ToolbarLogo&) = delete;
  ToolbarLogo& operator=(const ToolbarLogo&) = delete;

  // A GtkDrawingArea, owned by the widget tree once packed.
  GtkWidget* widget() const { return widget_; }
  bool get_visible() const { return gtk_widget_get_visible(widget_) != FALSE; }

  // Null leaves an empty logo of 0 x 0.
  void set_picture(const Picture& picture);
  const Picture& picture() const { return picture_; }
  void set_stretch(bool stretch);
  bool stretch() const { return stretch_; }

  // A click of the first button.
  std::function<void()> OnClick;

 private:
  static void Draw(cairo_t* cr, int width, int height, gpointer self);
#if GTK_CHECK_VERSION(4, 0, 0)
  static void OnReleased(GtkGestureClick* gesture, int presses, double x, double y, gpointer self);
#else
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static void OnRealize(GtkWidget* widget, gpointer self);
#endif

  GtkWidget* widget_;
  Picture picture_;
  bool stretch_ = false;
  platform::SignalConnection draw_, click_, realize_;
};

// The built-in pictures: 16 x 16 for button `row` (0 Back ... 9 Content) and
// the 32 x 32 logo, each on a magenta (FF00FF) background.
Picture BuiltInButtonPicture(std::size_t row);
Picture BuiltInLogoPicture();

// The desktop's colour for a system colour index, from the GTK theme of
// `widget`, or the classic value where the theme has none.
settings::Rgb ThemeSystemColour(GtkWidget* widget, int index);

}  // namespace onebook::viewer
