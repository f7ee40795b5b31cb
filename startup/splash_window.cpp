#include "startup/splash_window.h"

#include "archive/entry_format.h"
#include "platform/screen_visual.h"
#include "settings/splash_timing.h"
#include "viewer/windows_bitmap.h"

namespace onebook::startup {

namespace {
// How long RepaintNow waits for the splash to be drawn.
constexpr gint64 kLongestFirstDrawMicroseconds = 1000000;
}  // namespace

TSplashScreen::TSplashScreen(const archive::BookImage& book,
                             const std::function<void(const std::string&)>& report_error,
                             settings::PicturePixelBudget* pictures) {
  platform::UseScreenVisual(*this);
  set_decorated(false);
  set_keep_above(true);
  set_type_hint(Gdk::WINDOW_TYPE_HINT_SPLASHSCREEN);
  set_skip_taskbar_hint(true);
  set_skip_pager_hint(true);
  set_resizable(false);
  set_position(Gtk::WIN_POS_CENTER);
  add(Image1);
  Image1.show();
  // A click or Escape closes the splash early. Its display time is the
  // book's, but a splash that would stay for days (or for good, after a bad
  // display time) must not hold the reader's screen.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
  signal_button_press_event().connect([this](GdkEventButton*) {
    Timer1Timer();
    return true;
  });
  signal_key_press_event().connect([this](GdkEventKey* key) {
    if (key->keyval != GDK_KEY_Escape) return false;
    Timer1Timer();
    return true;
  });
  settings::PicturePixelBudget own_pictures;
  try {
    FormCreate(book, pictures != nullptr ? *pictures : own_pictures);
  } catch (const std::exception& error) {
    report_error(error.what());
  }
}

TSplashScreen::~TSplashScreen() {
  timer_.disconnect();
  mapped_watch_.disconnect();
  shown_watch_.disconnect();
}

void TSplashScreen::FormCreate(const archive::BookImage& book, settings::PicturePixelBudget& pictures) {
  const std::string picture = book.FindEntry(archive::kSplashPictureEntry);
  const std::string display_time = book.FindEntry(archive::kSplashTimeEntry);
  interval_ = settings::SplashMilliseconds(display_time);
  timer_ = Glib::signal_timeout().connect(
      [this] {
        Timer1Timer();
        return false;
      },
      static_cast<unsigned>(interval_));
  if (!picture.empty()) Image1.set(viewer::LoadWindowsBitmap(picture, pictures));
}

int TSplashScreen::picture_width() const {
  auto picture = Image1.get_pixbuf();
  return picture ? picture->get_width() : 0;
}

int TSplashScreen::picture_height() const {
  auto picture = Image1.get_pixbuf();
  return picture ? picture->get_height() : 0;
}

std::unique_ptr<TSplashScreen> TSplashScreen::ShowIfWanted(
    const archive::BookImage& book, const std::function<void(const std::string&)>& report_error,
    settings::PicturePixelBudget* pictures) {
  if (book.FindEntry(archive::kSplashTimeEntry).empty()) return nullptr;
  auto splash = std::make_unique<TSplashScreen>(book, report_error, pictures);
  // The window is the size of its picture. Without one it is 0 x 0, which a
  // display cannot show: it stays unmapped, and its timer still ends it.
  if (splash->picture_width() > 0 && !splash->closed()) {
    splash->set_size_request(splash->picture_width(), splash->picture_height());
    splash->show();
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
  sigc::connection drawing = signal_draw().connect(
      [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      true);
  auto context = Glib::MainContext::get_default();
  const gint64 deadline = g_get_monotonic_time() + kLongestFirstDrawMicroseconds;
  while (!drawn && !closed_ && g_get_monotonic_time() < deadline)
    if (!context->iteration(false)) g_usleep(1000);
  drawing.disconnect();
  // The drawing reaches the screen now, not at the next event.
  get_display()->sync();
}

void TSplashScreen::StayAbove(Gtk::Window& window) {
  mapped_watch_.disconnect();
  shown_watch_.disconnect();
  // Showing `window` raises it and maps it; the splash is raised again in
  // the same breath, before the display has drawn `window` over it. The
  // mapping's own event, later, raises it once more where a window manager
  // stacked the window meanwhile.
  auto raise = [this] {
    if (!closed_ && get_window()) get_window()->raise();
  };
  shown_watch_ = window.signal_map().connect(raise, true);
  mapped_watch_ = window.signal_map_event().connect([raise](GdkEventAny*) {
    raise();
    return false;
  });
}

void TSplashScreen::Timer1Timer() {
  if (closed_) return;
  closed_ = true;
  timer_.disconnect();
  mapped_watch_.disconnect();
  shown_watch_.disconnect();
  hide();
}

}  // namespace onebook::startup
