// The toolbar: its widgets, its built-in pictures, and set_toolbar, which
// builds it from the book's settings.
#include "viewer/toolbar.h"

#include "archive/entry_format.h"

#include <algorithm>
#include <cmath>

#include "archive/book_image.h"
#include "platform/gtk_compat.h"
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
// With kPanelExtraHeight this leaves room on both sides: buttons 44 high make the panel 50 high
// and stand from 1 to 45, with 5 pixels below them.
constexpr int kButtonTop = 1;
// The keys that do what a button does, by row; the window handles them.
constexpr std::array<std::string_view, settings::kToolbarButtonCount> kButtonKeys = {"Alt+Left", "Alt+Right"};

// X11 cannot place or size anything beyond 16 bits; a book's absurd button
// size is held to that rather than handed on to the toolkit.
constexpr int64_t kLargestCoordinate = 32767;

// Takes 64 bits so that a caller can add to a 32-bit size before the clamp without overflow.
// Negative values become 0, and 40000 becomes 32767.
int ClampCoordinate(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, kLargestCoordinate));
}

GdkRGBA ToRgba(const settings::Rgb& colour) {
  // GTK 3 holds the channels as double, GTK 4 as float.
  GdkRGBA rgba{};
  // Dividing by 255.0 rather than 255 keeps the fraction: 51 becomes 0.2, where integer division
  // would give 0 for everything below 255.
  rgba.red = static_cast<decltype(rgba.red)>(colour.red / 255.0);
  rgba.green = static_cast<decltype(rgba.green)>(colour.green / 255.0);
  rgba.blue = static_cast<decltype(rgba.blue)>(colour.blue / 255.0);
  rgba.alpha = 1;
  return rgba;
}

// The colour as CSS writes it.
std::string CssColour(const GdkRGBA& colour) {
  // GDK hands over a newly allocated string, so it is copied into the std::string before it is
  // freed.
  gchar* text = gdk_rgba_to_string(&colour);
  std::string css(text);
  g_free(text);
  return css;
}

// `picture` with every pixel of colour (red, green, blue) transparent.
Picture WithTransparentColour(const Picture& picture, guint8 red, guint8 green, guint8 blue) {
  if (!picture) return {};
  // GDK makes a new pixbuf with an alpha channel and leaves the source as it was, so the caller's
  // picture can still be used unchanged.
  return Picture::Adopt(gdk_pixbuf_add_alpha(picture.get(), TRUE, red, green, blue));
}

// The bottom-left pixel's colour becomes transparent.
Picture WithTransparentBackground(const Picture& picture) {
  if (!picture) return {};
  // Rows are stored from the top down and may be padded, so the last one starts (height - 1) *
  // rowstride bytes in: 720 for 16 rows of 48 bytes. The product is computed as ptrdiff_t because
  // a large picture could overflow an int. Red, green and blue are the first three bytes of a
  // pixel with or without alpha.
  const guint8* pixel = gdk_pixbuf_get_pixels(picture.get()) +
                        static_cast<ptrdiff_t>(gdk_pixbuf_get_height(picture.get()) - 1) *
                            gdk_pixbuf_get_rowstride(picture.get());
  return WithTransparentColour(picture, pixel[0], pixel[1], pixel[2]);
}

// The built-in pictures' background colour.
constexpr guint8 kMagenta[] = {0xFF, 0x00, 0xFF};

// The theme's text colour for `widget` in its present state.
GdkRGBA ThemeTextColour(GtkWidget* widget) {
  // Asked for at each painting, so a change of theme or of the button's state shows at the next
  // redraw.
  GdkRGBA colour{};
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_style_context_get_color(gtk_widget_get_style_context(widget), &colour);
#else
  gtk_style_context_get_color(gtk_widget_get_style_context(widget), gtk_widget_get_state_flags(widget), &colour);
#endif
  return colour;
}

// --- The button's widget: a GtkButton of a fixed size that draws its
// owner's picture and caption.

struct ButtonWidget {
  // GObject needs the parent instance as the first member, since a pointer to the widget is also
  // used as a pointer to its GtkButton.
  GtkButton parent;
  // A plain back pointer, not ownership. It is null until the ToolbarButton constructor sets it
  // and again after the destructor, so whatever GTK calls in between must test it.
  const ToolbarButton* owner;
};
struct ButtonWidgetClass {
  GtkButtonClass parent_class;
};

// Declared ahead because the definitions form a circle: the type needs its class initialiser, that
// needs the drawing function, and drawing needs OwnerOf, which casts to the type.
GType ButtonWidgetType();
const ToolbarButton* OwnerOf(GtkWidget* widget) {
  return G_TYPE_CHECK_INSTANCE_CAST(widget, ButtonWidgetType(), ButtonWidget)->owner;
}

#if GTK_CHECK_VERSION(4, 0, 0)
// GTK 4's theme pads a button's content inside the size the button is
// given, and a widget draws in its content box: a 58-pixel button kept 38
// for its caption. Without padding, border or minimum size the picture and
// caption have the whole button, as on GTK 3.
GtkStyleProvider* UnpaddedButtonStyle() {
  // Made at the first call and shared by all buttons; the static handle keeps it alive, so the
  // pointer returned needs no release.
  static const platform::GObjectHandle<GtkCssProvider> style = [] {
    auto provider = platform::GObjectHandle<GtkCssProvider>::Adopt(gtk_css_provider_new());
    platform::LoadCss(provider.get(), "button { padding: 0; border-width: 0; min-width: 0; min-height: 0; }");
    return provider;
  }();
  return GTK_STYLE_PROVIDER(style.get());
}

// GTK 4's button measures by its layout manager; the size request set by
// set_button_size, with no padding of the theme's, holds it to its size.
void ButtonSnapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  // The parent's function is fetched from GtkButton's own class. Going through this widget's class
  // would find ButtonSnapshot again and recurse without end. It runs first so that picture and
  // caption land on top of the button's background.
  GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_BUTTON))->snapshot(widget, snapshot);
  const ToolbarButton* owner = OwnerOf(widget);
  if (owner == nullptr) return;
  const int width = gtk_widget_get_width(widget);
  const int height = gtk_widget_get_height(widget);
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  // The context belongs to this function. Destroying it below is what finishes the drawing, so
  // nothing may paint through it afterwards.
  cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &bounds);
  owner->Paint(cr, width, height);
  cairo_destroy(cr);
}

void ButtonWidgetClassInit(gpointer klass, gpointer) { GTK_WIDGET_CLASS(klass)->snapshot = ButtonSnapshot; }
#else
// Tells GTK that width and height do not depend on each other, which holds because both come from
// the owner's fixed size.
GtkSizeRequestMode ButtonRequestMode(GtkWidget*) { return GTK_SIZE_REQUEST_CONSTANT_SIZE; }

// Minimum and natural width are equal, so neither a long caption nor the theme can change the size
// asked for. Without an owner the answer is 0.
void ButtonWidth(GtkWidget* widget, int* minimum, int* natural) {
  const ToolbarButton* owner = OwnerOf(widget);
  *minimum = *natural = owner != nullptr ? owner->button_width() : 0;
}

void ButtonHeight(GtkWidget* widget, int* minimum, int* natural) {
  const ToolbarButton* owner = OwnerOf(widget);
  *minimum = *natural = owner != nullptr ? owner->button_height() : 0;
}

// The variants that are given the other dimension ignore it. They are overridden as well so that
// no request reaches GtkButton's own measuring, which goes by content and theme.
void ButtonWidthForHeight(GtkWidget* widget, int, int* minimum, int* natural) { ButtonWidth(widget, minimum, natural); }
void ButtonHeightForWidth(GtkWidget* widget, int, int* minimum, int* natural) { ButtonHeight(widget, minimum, natural); }

gboolean ButtonDraw(GtkWidget* widget, cairo_t* cr) {
  // The button's background and, under the pointer, its frame.
  GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_BUTTON))->draw(widget, cr);
  if (const ToolbarButton* owner = OwnerOf(widget))
    owner->Paint(cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  // TRUE ends the emission of the draw signal here, the parent's drawing having been done by the
  // explicit call above.
  return TRUE;
}

void ButtonWidgetClassInit(gpointer klass, gpointer) {
  // These slots are set for the derived class only; ordinary GtkButtons elsewhere in the program
  // keep their behaviour.
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->get_request_mode = ButtonRequestMode;
  widget_class->get_preferred_width = ButtonWidth;
  widget_class->get_preferred_height = ButtonHeight;
  widget_class->get_preferred_width_for_height = ButtonWidthForHeight;
  widget_class->get_preferred_height_for_width = ButtonHeightForWidth;
  widget_class->draw = ButtonDraw;
}
#endif

GType ButtonWidgetType() {
  // A type name can be registered only once in a process, hence the static. No instance
  // initialiser is given: GObject clears the instance memory, so `owner` starts as null.
  static GType type = g_type_register_static_simple(GTK_TYPE_BUTTON, "OnebookToolbarButton",
                                                    sizeof(ButtonWidgetClass), ButtonWidgetClassInit,
                                                    sizeof(ButtonWidget), nullptr, GTypeFlags(0));
  return type;
}

}  // namespace

// --- ToolbarButton ------------------------------------------------------------

ToolbarButton::ToolbarButton()
    : widget_(platform::SinkWidget<GtkWidget>(GTK_WIDGET(g_object_new(ButtonWidgetType(), nullptr)))) {
  // The widget keeps this object's address, so a ToolbarButton must stay where it was constructed
  // for as long as it lives.
  G_TYPE_CHECK_INSTANCE_CAST(widget(), ButtonWidgetType(), ButtonWidget)->owner = this;
  platform::MakeFlat(widget());  // flat until the pointer is over it
#if GTK_CHECK_VERSION(4, 0, 0)
  // A click on the toolbar then leaves the keyboard focus where it was, for instance in the page.
  gtk_widget_set_focusable(widget(), FALSE);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget()), UnpaddedButtonStyle(),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // On GTK 4 the size reaches the widget only through this request, so it is made here for the
  // initial size and repeated in set_button_size. GTK 3 asks the owner through ButtonWidth and
  // ButtonHeight instead.
  gtk_widget_set_size_request(widget(), width_, height_);
#else
  gtk_widget_set_can_focus(widget(), FALSE);
#endif
}

ToolbarButton::~ToolbarButton() {
  // The widget may be drawn no more once its owner is gone.
  G_TYPE_CHECK_INSTANCE_CAST(widget(), ButtonWidgetType(), ButtonWidget)->owner = nullptr;
}

// The caption must be UTF-8, as Pango and the tooltip take nothing else. It feeds the tooltip and
// the accessible name too, so Explain has to run at each change.
void ToolbarButton::set_caption(const std::string& utf8_caption) {
  caption_ = utf8_caption;
  Explain();
  gtk_widget_queue_draw(widget());
}

// No redraw is queued, since neither the description nor the key is painted on the button.
void ToolbarButton::set_description(const std::string& description, const std::string& key) {
  description_ = description;
  key_ = key;
  Explain();
}

// A caption "Next" with key "Alt+Right" gives the tooltip "Next (Alt+Right)" and the accessible
// name "Next". With an empty caption the description takes its place, so a button showing only a
// picture still has a name. Both setters call this, so their order does not matter.
void ToolbarButton::Explain() {
  const std::string& name = caption_.empty() ? description_ : caption_;
  const std::string tooltip = key_.empty() ? name : name + " (" + key_ + ")";
  gtk_widget_set_tooltip_text(widget(), tooltip.c_str());
  platform::SetAccessibleName(widget(), name);
}

void ToolbarButton::set_picture(const Picture& picture) {
  // Every pixel that has the bottom-left pixel's colour turns transparent, not just those
  // connected to that corner. The built-in pictures leave the corner magenta for this. An empty
  // picture stays empty and the caption is then painted alone.
  picture_ = WithTransparentBackground(picture);
  gtk_widget_queue_draw(widget());
}

void ToolbarButton::set_caption_colour(std::optional<GdkRGBA> colour) {
  // Without a value Paint falls back to the theme's text colour.
  caption_colour_ = colour;
  gtk_widget_queue_draw(widget());
}

void ToolbarButton::set_button_size(int width, int height) {
  // Negative sizes are held to 0, since a GTK size request of -1 would mean "unset" rather than
  // "small".
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_widget_set_size_request(widget(), width_, height_);
#endif
  gtk_widget_queue_resize(widget());
}

// Called by the widget's drawing function with its current size. The block's top is rounded
// towards the middle: in a height of 44, a picture of 16, spacing of 4 and text of 17 leave 7, so
// top is (7 + 1) / 2 = 4. In a height of 20 the same block gives top = -8, and its upper and lower
// ends fall outside the clip.
void ToolbarButton::Paint(cairo_t* cr, int width, int height) const {
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);

  auto layout = platform::GObjectHandle<PangoLayout>::Adopt(gtk_widget_create_pango_layout(widget(), caption_.c_str()));
  int text_width = 0, text_height = 0;
  // An empty caption is not measured, because Pango reports the height of one line even for empty
  // text and the picture would be pushed upwards.
  if (!caption_.empty()) pango_layout_get_pixel_size(layout.get(), &text_width, &text_height);
  const int picture_width = picture_ ? gdk_pixbuf_get_width(picture_.get()) : 0;
  const int picture_height = picture_ ? gdk_pixbuf_get_height(picture_.get()) : 0;
  // The gap counts only when there are two things to separate; with one of them missing, the other
  // is centred exactly.
  const int spacing = picture_ && !caption_.empty() ? kPictureCaptionSpacing : 0;
  // Picture and caption are centred as one block; what does not fit is cut
  // off at the edges, never widening the button.
  const int top = (height - (picture_height + spacing + text_height) + 1) / 2;
  if (picture_) {
    gdk_cairo_set_source_pixbuf(cr, picture_.get(), (width - picture_width + 1) / 2, top);
    cairo_paint(cr);
  }
  if (!caption_.empty()) {
    const GdkRGBA colour = caption_colour_.value_or(ThemeTextColour(widget()));
    gdk_cairo_set_source_rgba(cr, &colour);
    // Each part is centred horizontally by its own width. Without a picture, its height and the
    // spacing are 0 and the text starts at `top`.
    cairo_move_to(cr, (width - text_width + 1) / 2, top + picture_height + spacing);
    pango_cairo_show_layout(cr, layout.get());
  }
  cairo_restore(cr);
}

// --- ToolbarLogo --------------------------------------------------------------

ToolbarLogo::ToolbarLogo() : widget_(gtk_drawing_area_new()) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_drawing_area_set_draw_func(
      GTK_DRAWING_AREA(widget_),
      +[](GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer self) { Draw(cr, width, height, self); },
      this, nullptr);
  GtkGesture* click = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_PRIMARY);
  click_ = platform::Connect(click, "released", G_CALLBACK(OnReleased), this);
  gtk_widget_add_controller(widget_, GTK_EVENT_CONTROLLER(click));
  gtk_widget_set_cursor_from_name(widget_, "pointer");
#else
  // A GTK 3 drawing area does not receive button events unless they are asked for, and the click
  // handler depends on the release.
  gtk_widget_add_events(widget_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  draw_ = platform::Connect(widget_, "draw", G_CALLBACK(OnDraw), this);
  click_ = platform::Connect(widget_, "button-release-event", G_CALLBACK(OnButtonRelease), this);
  realize_ = platform::Connect(widget_, "realize", G_CALLBACK(OnRealize), this, true);
#endif
}

#if GTK_CHECK_VERSION(4, 0, 0)
void ToolbarLogo::OnReleased(GtkGestureClick*, int, double, double, gpointer self) {
  auto* logo = static_cast<ToolbarLogo*>(self);
  // The callback is tested first, as calling an empty std::function throws.
  if (logo->OnClick) logo->OnClick();
}
#else
gboolean ToolbarLogo::OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* logo = static_cast<ToolbarLogo*>(self);
  // The button is checked here because GTK 3 reports the release of every button; on GTK 4 the
  // gesture is already limited to the primary one.
  if (event->button == 1 && logo->OnClick) logo->OnClick();
  return TRUE;
}

// The cursor is a property of the GdkWindow, which exists only once the widget is realized, so it
// cannot be set in the constructor. The window keeps its own reference, so the handle may release
// the cursor on return.
void ToolbarLogo::OnRealize(GtkWidget* widget, gpointer) {
  auto cursor =
      platform::GObjectHandle<GdkCursor>::Adopt(gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer"));
  gdk_window_set_cursor(gtk_widget_get_window(widget), cursor.get());
}

gboolean ToolbarLogo::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  Draw(cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget), self);
  return TRUE;
}
#endif

void ToolbarLogo::set_picture(const Picture& picture) {
  picture_ = picture;
  // The picture's own size becomes the minimum size, replacing any request made earlier. A caller
  // who wants another size must ask for it after this call.
  gtk_widget_set_size_request(widget_, picture ? gdk_pixbuf_get_width(picture.get()) : 0,
                              picture ? gdk_pixbuf_get_height(picture.get()) : 0);
  gtk_widget_queue_draw(widget_);
}

void ToolbarLogo::set_stretch(bool stretch) {
  stretch_ = stretch;
  gtk_widget_queue_draw(widget_);
}

void ToolbarLogo::Draw(cairo_t* cr, int width, int height, gpointer self) {
  const Picture& picture = static_cast<ToolbarLogo*>(self)->picture_;
  if (!picture) return;
  const int picture_width = gdk_pixbuf_get_width(picture.get());
  const int picture_height = gdk_pixbuf_get_height(picture.get());
  // Stretching fits each axis separately and does not keep proportions: 32 by 32 in an area of 48
  // by 50 is scaled by 1.5 and 1.5625. Otherwise the picture is centred, there at (8, 9), and a
  // picture larger than the area gets negative offsets, so its middle shows.
  if (static_cast<ToolbarLogo*>(self)->stretch_) {
    cairo_scale(cr, static_cast<double>(width) / picture_width, static_cast<double>(height) / picture_height);
    gdk_cairo_set_source_pixbuf(cr, picture.get(), 0, 0);
  } else {
    gdk_cairo_set_source_pixbuf(cr, picture.get(), (width - picture_width) / 2, (height - picture_height) / 2);
  }
  cairo_paint(cr);
}

// --- Built-in pictures --------------------------------------------------------

namespace {

Picture DrawPicture(int size, const std::function<void(cairo_t*)>& draw) {
  // The surface has no alpha channel; transparency is made later by replacing the magenta, so a
  // caller must do that before showing the picture.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
  cairo_t* cr = cairo_create(surface);
  // Pixels either of the picture or of the background, never a blend of
  // both: a blended edge would keep a magenta tint where the background
  // turns transparent.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, kMagenta[0] / 255.0, kMagenta[1] / 255.0, kMagenta[2] / 255.0);
  cairo_paint(cr);
  cairo_set_line_width(cr, 1.5);
  // The source colour is still magenta at this point, so `draw` must set its own colour before it
  // fills or strokes, or its shapes merge into the background.
  draw(cr);
  cairo_destroy(cr);
  // Pending drawing must reach the surface before its pixels are read. The pixbuf is a copy, so
  // the surface can be destroyed right after.
  cairo_surface_flush(surface);
  Picture picture = Picture::Adopt(gdk_pixbuf_get_from_surface(surface, 0, 0, size, size));
  cairo_surface_destroy(surface);
  return picture;
}

// Only adds a closed outline to the current path; nothing appears until the caller fills or
// strokes it.
void Polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
  bool first = true;
  for (auto [x, y] : points) {
    if (first) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
    first = false;
  }
  cairo_close_path(cr);
}

}  // namespace

// `row` is the button's position in ToolbarButtons(), so reordering the buttons there means
// reordering these cases too. Coordinates run from 0 to 16, with y growing downwards.
Picture BuiltInButtonPicture(std::size_t row) {
  return DrawPicture(16, [row](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.6);
    switch (row) {
      case 0: Polygon(cr, {{2, 8}, {9, 2}, {9, 6}, {14, 6}, {14, 10}, {9, 10}, {9, 14}}); cairo_fill(cr); break;
      case 1: Polygon(cr, {{14, 8}, {7, 2}, {7, 6}, {2, 6}, {2, 10}, {7, 10}, {7, 14}}); cairo_fill(cr); break;
      case 2:
        // Starting at 0.3 and ending 0.3 short of the full turn leaves a gap at the right of the
        // circle, above which the arrowhead is set.
        cairo_arc(cr, 8, 8, 5, 0.3, 2 * M_PI - 0.3);
        cairo_stroke(cr);
        Polygon(cr, {{13, 2}, {14, 7}, {9, 6}});
        cairo_fill(cr);
        break;
      case 3: Polygon(cr, {{8, 2}, {15, 8}, {13, 8}, {13, 14}, {3, 14}, {3, 8}, {1, 8}}); cairo_fill(cr); break;
      case 4: cairo_set_source_rgb(cr, 0.8, 0.1, 0.1); cairo_rectangle(cr, 3, 3, 10, 10); cairo_fill(cr); break;
      case 5:
        cairo_arc(cr, 6.5, 6.5, 4, 0, 2 * M_PI);
        cairo_stroke(cr);
        // Thicker than the circle's line, which is already stroked and so keeps its width.
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, 9.5, 9.5);
        cairo_line_to(cr, 14, 14);
        cairo_stroke(cr);
        break;
      case 6:
        cairo_rectangle(cr, 4, 2, 8, 4);
        cairo_rectangle(cr, 2, 6, 12, 6);
        cairo_fill(cr);
        // White goes on after the blue is filled, as later shapes cover earlier ones; the other
        // order would hide it.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 4, 10, 8, 4);
        cairo_fill(cr);
        break;
      case 7:
        cairo_arc(cr, 8, 8, 6.5, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 7, 7, 2, 5);
        cairo_rectangle(cr, 7, 4, 2, 2);
        cairo_fill(cr);
        break;
      case 8:
        cairo_rectangle(cr, 2.5, 1.5, 7, 13);
        cairo_stroke(cr);
        Polygon(cr, {{15, 8}, {11, 4}, {11, 7}, {6, 7}, {6, 9}, {11, 9}, {11, 12}});
        cairo_fill(cr);
        break;
      default:
        // Row 9 and anything beyond it come here. The bars start at y = 2, 5.5, 9 and 12.5; odd
        // ones are indented to x = 5 and 3 shorter, so all end at x = 14.
        for (int line = 0; line < 4; ++line) cairo_rectangle(cr, line % 2 ? 5 : 2, 2 + line * 3.5, line % 2 ? 9 : 12, 2);
        cairo_fill(cr);
        break;
    }
  });
}

Picture BuiltInLogoPicture() {
  return DrawPicture(32, [](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.6);
    Polygon(cr, {{3, 6}, {15, 4}, {16, 6}, {17, 4}, {29, 6}, {29, 27}, {17, 25}, {16, 27}, {15, 25}, {3, 27}});
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Four lines on each page, at y = 9, 13, 17 and 21, drawn after the blue shape so that they
    // lie on it.
    for (int line = 0; line < 4; ++line) {
      cairo_rectangle(cr, 6, 9 + line * 4, 7, 1.5);
      cairo_rectangle(cr, 19, 9 + line * 4, 7, 1.5);
    }
    cairo_fill(cr);
  });
}

settings::Rgb ThemeSystemColour(GtkWidget* widget, int index) {
  // The theme's colour is used if the index has a theme name and the theme defines it; otherwise
  // the classic colour stands in. Channels are rounded, since cutting off the fraction could lower
  // a value by one, and any transparency is dropped.
  const std::string name(settings::ThemeColourName(index));
  GdkRGBA colour{};
  if (!name.empty() && gtk_style_context_lookup_color(gtk_widget_get_style_context(widget), name.c_str(), &colour))
    return {static_cast<uint8_t>(std::lround(colour.red * 255)), static_cast<uint8_t>(std::lround(colour.green * 255)),
            static_cast<uint8_t>(std::lround(colour.blue * 255))};
  return settings::ClassicSystemColour(index);
}

// --- The toolbar of the main window ---------------------------------------------

std::array<ToolbarButton*, settings::kToolbarButtonCount> TBB1::ToolbarButtons() {
  // This order defines the row numbers used for handlers, captions, keys, pictures and click
  // connections, so those tables must change along with it. Row 9 is SpeedButton12, not
  // SpeedButton10.
  return {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4, &SpeedButton5,
          &SpeedButton6, &SpeedButton7, &SpeedButton8, &SpeedButton9, &SpeedButton12};
}

void TBB1::OnToolbarButtonClicked(GtkButton* clicked, gpointer self) {
  // Indexed by the same rows as ToolbarButtons(). Each widget belongs to one row, so a click runs
  // one handler.
  static constexpr std::array<void (TBB1::*)(), settings::kToolbarButtonCount> kHandlers = {
      &TBB1::SpeedButton1Click, &TBB1::SpeedButton2Click, &TBB1::SpeedButton3Click, &TBB1::SpeedButton4Click,
      &TBB1::SpeedButton5Click, &TBB1::SpeedButton6Click, &TBB1::SpeedButton7Click, &TBB1::SpeedButton8Click,
      &TBB1::SpeedButton9Click, &TBB1::SpeedButton12Click};
  auto* window = static_cast<TBB1*>(self);
  auto buttons = window->ToolbarButtons();
  for (std::size_t row = 0; row < buttons.size(); ++row)
    if (buttons[row]->widget() == GTK_WIDGET(clicked)) (window->*kHandlers[row])();
}

void TBB1::BuildToolbar() {
  auto buttons = ToolbarButtons();
  for (std::size_t row = 0; row < buttons.size(); ++row) {
    ToolbarButton& button = *buttons[row];
    button.set_caption(std::string(settings::kToolbarButtons[row].design_caption));
    // kButtonKeys names keys for the first two rows only. The remaining entries are empty, and
    // Explain then leaves the brackets out of the tooltip.
    button.set_description(std::string(settings::ToolbarButtonDescription(row, settings_.options)),
                           std::string(kButtonKeys[row]));
    button.set_picture(BuiltInButtonPicture(row));
    button_clicks_[row] = platform::Connect(button.widget(), "clicked", G_CALLBACK(OnToolbarButtonClicked), this);
    // Hidden until set_toolbar shows the book's buttons.
    platform::KeepOutOfShowAll(button.widget(), true);
    // Both settings are needed: this hides the button now, and keeping it out of show-all prevents
    // a later showing of the whole window from revealing it.
    gtk_widget_set_visible(button.widget(), FALSE);
    gtk_fixed_put(GTK_FIXED(toolbar_buttons_), button.widget(), 0, kButtonTop);
  }
  // Magenta is the built-in logo's transparent colour, as it is the
  // buttons': the logo stands on the toolbar's own colour.
  Image1.set_picture(WithTransparentColour(BuiltInLogoPicture(), kMagenta[0], kMagenta[1], kMagenta[2]));
  // Must follow set_picture, which has just requested the picture's own 32 by 32.
  gtk_widget_set_size_request(Image1.widget(), 48, 50);
  Image1.OnClick = [this] { Image1Click(); };
  gtk_widget_set_size_request(Panel1, -1, 50);
  platform::BoxAppend(Panel1, toolbar_buttons_, true);
  platform::BoxAppendAtEnd(Panel1, Image1.widget());
  // The provider is attached to this panel's context alone, so the "box" rule loaded by
  // set_toolbar does not colour other boxes in the window. Its priority places it above the theme.
  gtk_style_context_add_provider(gtk_widget_get_style_context(Panel1), GTK_STYLE_PROVIDER(panel_colour_.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void TBB1::ApplyButtonCaptions() {
  auto buttons = ToolbarButtons();
  for (std::size_t row = 0; row < buttons.size(); ++row) {
    // The book's text is converted first because set_caption expects UTF-8. An empty caption is
    // allowed and leaves the picture alone, with the description as tooltip.
    buttons[row]->set_caption(encoding_.ToDisplay(settings_.button_captions[row]));
    buttons[row]->set_description(std::string(settings::ToolbarButtonDescription(row, settings_.options)),
                                  std::string(kButtonKeys[row]));
  }
}

std::string TBB1::SearchButtonCaption() const { return SpeedButton6.caption(); }

// Returns nothing when the text yields no colour. For the background that leaves the panel as it
// is; for captions it selects the theme's text colour.
std::optional<GdkRGBA> TBB1::ToolbarColour(const std::string& text) {
  const settings::ColourValue value = settings::StringToColor(text);
  auto rgb = settings::ColourToRgb(value, [this](int index) { return ThemeSystemColour(GTK_WIDGET(window_), index); });
  if (!rgb) return std::nullopt;
  return ToRgba(*rgb);
}

void TBB1::set_toolbar(int32_t width, int32_t height) {
  // A hidden toolbar is left otherwise untouched: its buttons stay hidden as BuildToolbar made
  // them, and no pictures are read from the book.
  if (settings_.options.hides_toolbar) {
    gtk_widget_set_visible(Panel1, FALSE);
    platform::KeepOutOfShowAll(Panel1, true);
    gtk_widget_set_sensitive(Panel1, FALSE);
    return;
  }
  // The sum is made in 64 bits, so even the largest 32-bit height does not overflow before the
  // clamp. A height of 44 gives the 50 that BuildToolbar started with.
  gtk_widget_set_size_request(Panel1, -1, ClampCoordinate(int64_t{height} + kPanelExtraHeight));

  if (!settings_.bgColor.empty()) {
    if (auto colour = ToolbarColour(settings_.bgColor))
      platform::LoadCss(panel_colour_.get(), "box { background-color: " + CssColour(*colour) + "; }");
  }
  auto buttons = ToolbarButtons();
  if (!settings_.txColor.empty()) {
    // Every button, shown or not, takes the colour; the text is converted
    // once for each, so a bad colour fails at the first.
    for (ToolbarButton* button : buttons) button->set_caption_colour(ToolbarColour(settings_.txColor));
  }
  for (ToolbarButton* button : buttons) button->set_button_size(ClampCoordinate(width), ClampCoordinate(height));

  // Only the buttons in the placement are moved and shown. The others keep the hidden state from
  // BuildToolbar, though they too have received size and colour.
  for (const settings::ToolbarPlace& place : settings::ToolbarPlacement(settings_.options.shows_button, width)) {
    ToolbarButton& button = *buttons[place.row];
    gtk_fixed_move(GTK_FIXED(toolbar_buttons_), button.widget(), ClampCoordinate(place.left), kButtonTop);
    platform::KeepOutOfShowAll(button.widget(), false);
    gtk_widget_set_visible(button.widget(), TRUE);
  }

  if (settings_.options.logo == settings::LogoChoice::kFromBook) {
    // Unlike a button's picture, the book's logo is used as loaded, with no colour made
    // transparent. set_picture also replaces the 48 by 50 request with the logo's own size.
    Image1.set_picture(LoadWindowsBitmap(book_.FindEntry(archive::kLogoEntry), *pictures_));
    if (settings_.options.stretches_logo) Image1.set_stretch(true);
  } else if (settings_.options.logo == settings::LogoChoice::kHidden) {
    gtk_widget_set_visible(Image1.widget(), FALSE);
    platform::KeepOutOfShowAll(Image1.widget(), true);
  }

  for (std::size_t row = 0; row < buttons.size(); ++row) {
    std::string bytes = book_.FindEntry(settings::kToolbarButtons[row].picture_entry);
    // A book without a picture for this row keeps the built-in one. Rows not shown are handled as
    // well, so every button is complete whether visible or not.
    if (!bytes.empty()) buttons[row]->set_picture(LoadWindowsBitmap(bytes, *pictures_));
  }
}

}  // namespace onebook::viewer
