#include "startup/splash_window.h"

#include "archive/entry_format.h"
#include "platform/gtk_compat.h"
#include "platform/screen_visual.h"
#include "settings/splash_timing.h"

namespace onebook::startup {

namespace {
// How long RepaintNow waits for the splash to be drawn.
constexpr gint64 kLongestFirstDrawMicroseconds = 1000000;

// The widget that shows the picture at its own size.
GtkWidget* NewPictureWidget() {
#if GTK_CHECK_VERSION(4, 0, 0)
  GtkWidget* picture = gtk_picture_new();
  gtk_picture_set_can_shrink(GTK_PICTURE(picture), FALSE);
  return picture;
#else
  return gtk_image_new();
#endif
}
}  // namespace

TSplashScreen::TSplashScreen(const archive::BookImage& book,
                             const std::function<void(const std::string&)>& report_error,
                             settings::PicturePixelBudget* pictures)
    : Image1(NewPictureWidget()), window_(GTK_WINDOW(platform::NewWindow())) {
  platform::WindowSetChild(GTK_WIDGET(window_), Image1);
  platform::UseScreenVisual(GTK_WIDGET(window_));
  gtk_window_set_decorated(window_, FALSE);
  platform::DrawWithoutOpenGL(window_);
  platform::KeepAbove(window_, true);
#if GTK_CHECK_VERSION(4, 0, 0)
  if (std::optional<platform::X11WindowFrame> frame = platform::X11FrameOf(window_)) {
    frame->SetKind(platform::X11WindowKind::kSplash);
    frame->SetSkipTaskbar(true);
  }
#else
  gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
  gtk_window_set_skip_taskbar_hint(window_, TRUE);
  gtk_window_set_skip_pager_hint(window_, TRUE);
#endif
  gtk_window_set_resizable(window_, FALSE);
  platform::CentreOnScreen(window_, true);
  gtk_widget_set_visible(Image1, TRUE);
  // A click or Escape closes the splash early. Its display time is the
  // book's, but a splash that would stay for days (or for good, after a bad
  // display time) must not hold the reader's screen.
#if GTK_CHECK_VERSION(4, 0, 0)
  GtkGesture* press = gtk_gesture_click_new();
  click_ = platform::Connect(press, "pressed", G_CALLBACK(OnPressed), this);
  gtk_widget_add_controller(GTK_WIDGET(window_), GTK_EVENT_CONTROLLER(press));
  GtkEventController* keys = gtk_event_controller_key_new();
  key_ = platform::Connect(keys, "key-pressed", G_CALLBACK(OnKeyPressed), this);
  gtk_widget_add_controller(GTK_WIDGET(window_), keys);
#else
  gtk_widget_add_events(GTK_WIDGET(window_), GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
  click_ = platform::Connect(window_, "button-press-event", G_CALLBACK(OnButtonPress), this);
  key_ = platform::Connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
#endif
  settings::PicturePixelBudget own_pictures;
  try {
    FormCreate(book, pictures != nullptr ? *pictures : own_pictures);
  } catch (const std::exception& error) {
    report_error(error.what());
  }
}

TSplashScreen::~TSplashScreen() {
  timer_.reset();
  mapped_watch_.reset();
  shown_watch_.reset();
#if GTK_CHECK_VERSION(4, 0, 0)
  realized_watch_.reset();
  stacking_watch_.reset();
#endif
  click_.reset();
  key_.reset();
  platform::DestroyWindow(GTK_WIDGET(window_));
}

#if GTK_CHECK_VERSION(4, 0, 0)
void TSplashScreen::OnPressed(GtkGestureClick*, int, double, double, gpointer self) {
  static_cast<TSplashScreen*>(self)->Timer1Timer();
}

gboolean TSplashScreen::OnKeyPressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType, gpointer self) {
  if (keyval != GDK_KEY_Escape) return FALSE;
  static_cast<TSplashScreen*>(self)->Timer1Timer();
  return TRUE;
}
#else
gboolean TSplashScreen::OnButtonPress(GtkWidget*, GdkEventButton*, gpointer self) {
  static_cast<TSplashScreen*>(self)->Timer1Timer();
  return TRUE;
}

gboolean TSplashScreen::OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer self) {
  if (key->keyval != GDK_KEY_Escape) return FALSE;
  static_cast<TSplashScreen*>(self)->Timer1Timer();
  return TRUE;
}
#endif

void TSplashScreen::FormCreate(const archive::BookImage& book, settings::PicturePixelBudget& pictures) {
  const std::string picture = book.FindEntry(archive::kSplashPictureEntry);
  const std::string display_time = book.FindEntry(archive::kSplashTimeEntry);
  interval_ = settings::SplashMilliseconds(display_time);
  timer_ = platform::SourceId(g_timeout_add(static_cast<unsigned>(interval_), OnTimer, this));
  if (!picture.empty()) {
    picture_ = viewer::LoadWindowsBitmap(picture, pictures);
#if GTK_CHECK_VERSION(4, 0, 0)
    gtk_picture_set_pixbuf(GTK_PICTURE(Image1), picture_.get());
#else
    gtk_image_set_from_pixbuf(GTK_IMAGE(Image1), picture_.get());
#endif
  }
}

gboolean TSplashScreen::OnTimer(gpointer self) {
  auto* splash = static_cast<TSplashScreen*>(self);
  splash->timer_.released();
  splash->Timer1Timer();
  return G_SOURCE_REMOVE;
}

int TSplashScreen::picture_width() const { return picture_ ? gdk_pixbuf_get_width(picture_.get()) : 0; }

int TSplashScreen::picture_height() const { return picture_ ? gdk_pixbuf_get_height(picture_.get()) : 0; }

std::unique_ptr<TSplashScreen> TSplashScreen::ShowIfWanted(
    const archive::BookImage& book, const std::function<void(const std::string&)>& report_error,
    settings::PicturePixelBudget* pictures) {
  if (book.FindEntry(archive::kSplashTimeEntry).empty()) return nullptr;
  auto splash = std::make_unique<TSplashScreen>(book, report_error, pictures);
  // The window is the size of its picture. Without one it is 0 x 0, which a
  // display cannot show: it stays unmapped, and its timer still ends it.
  if (splash->picture_width() > 0 && !splash->closed()) {
    gtk_widget_set_size_request(GTK_WIDGET(splash->window_), splash->picture_width(), splash->picture_height());
    gtk_widget_set_visible(GTK_WIDGET(splash->window_), TRUE);
  }
  return splash;
}

void TSplashScreen::RepaintNow() {
  if (!get_visible()) return;
  // Building the main window takes a while and runs no event, so the
  // splash must be on screen before it starts. GTK draws a window only from
  // its main loop, once the window is mapped: run the loop until the
  // picture has been drawn, for a second at most.
  bool drawn = false;
#if GTK_CHECK_VERSION(4, 0, 0)
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window_));
  platform::SignalConnection drawing;
  if (clock != nullptr)
    drawing = platform::Connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer flag) {
                                  *static_cast<bool*>(flag) = true;
                                }),
                                &drawn, true);
#else
  platform::SignalConnection drawing = platform::Connect(window_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) {
                                                           *static_cast<bool*>(flag) = true;
                                                           return FALSE;
                                                         }),
                                                         &drawn, true);
#endif
  const gint64 deadline = g_get_monotonic_time() + kLongestFirstDrawMicroseconds;
  while (!drawn && !closed_ && g_get_monotonic_time() < deadline)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  drawing.reset();
  // The drawing reaches the screen now, not at the next event.
  gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window_)));
}

void TSplashScreen::Raise() {
  if (closed_) return;
#if GTK_CHECK_VERSION(4, 0, 0)
  // Raised without taking the focus where the X11 frame can; elsewhere
  // presenting it is what GTK 4 offers.
  if (std::optional<platform::X11WindowFrame> frame = platform::X11FrameOf(window_))
    frame->Raise();
  else
    gtk_window_present(window_);
#else
  if (GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window_))) gdk_window_raise(own);
#endif
}

void TSplashScreen::OnMainWindowMap(GtkWidget*, gpointer self) { static_cast<TSplashScreen*>(self)->Raise(); }

#if !GTK_CHECK_VERSION(4, 0, 0)
gboolean TSplashScreen::OnMainWindowMapEvent(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<TSplashScreen*>(self)->Raise();
  return FALSE;
}
#endif

void TSplashScreen::StayAbove(GtkWindow* window) {
  mapped_watch_.reset();
  shown_watch_.reset();
  // Showing `window` raises it and maps it; the splash is raised again in
  // the same breath, before the display has drawn `window` over it. The
  // mapping's own event, later, raises it once more where a window manager
  // stacked the window meanwhile.
  shown_watch_ = platform::Connect(window, "map", G_CALLBACK(OnMainWindowMap), this, true);
#if GTK_CHECK_VERSION(4, 0, 0)
  // GTK 4 has no mapping event, and counts a window as mapped once it has
  // asked for it: on X11 the server's own reports are watched. The watch
  // waits for `window` to be realised as it is shown, which sets OpenGL up
  // for it, after its first page has been asked for.
  realized_watch_.reset();
  stacking_watch_.reset();
  realized_watch_ = platform::WhenRealized(window, OnMainWindowRealize, this);
#else
  mapped_watch_ = platform::Connect(window, "map-event", G_CALLBACK(OnMainWindowMapEvent), this);
#endif
}

#if GTK_CHECK_VERSION(4, 0, 0)
void TSplashScreen::OnMainWindowRealize(GtkWidget* window, gpointer self) {
  TSplashScreen& splash = *static_cast<TSplashScreen*>(self);
  std::optional<platform::X11WindowFrame> own = platform::X11FrameOf(splash.window_);
  std::optional<platform::X11WindowFrame> main = platform::X11FrameOf(GTK_WINDOW(window));
  if (own && main) splash.stacking_watch_.emplace(*own, gtk_native_get_surface(GTK_NATIVE(window)));
}
#endif

void TSplashScreen::Timer1Timer() {
  if (closed_) return;
  closed_ = true;
  timer_.reset();
  mapped_watch_.reset();
  shown_watch_.reset();
#if GTK_CHECK_VERSION(4, 0, 0)
  realized_watch_.reset();
  stacking_watch_.reset();
#endif
  gtk_widget_set_visible(GTK_WIDGET(window_), FALSE);
}

}  // namespace onebook::startup
