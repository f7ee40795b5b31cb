// The splash window: the book's picture, borderless and above other
// windows, centred, for the book's display time.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/book_image.h"
#include "platform/gobject_handle.h"
#if GTK_CHECK_VERSION(4, 0, 0)
#include <optional>

#include "platform/x11_window_frame.h"
#endif
#include "settings/bitmap_check.h"
#include "viewer/windows_bitmap.h"

namespace onebook::startup {

class TSplashScreen {
 public:
  // Creation: the picture and the timer are prepared. A display time that
  // is not a whole number, or a picture that is not a bitmap, is reported
  // through `report_error` and creation goes on without the rest.
  // The picture's pixels are taken from `pictures`, the book's budget,
  // when one is given.
  TSplashScreen(const archive::BookImage& book, const std::function<void(const std::string&)>& report_error,
                settings::PicturePixelBudget* pictures = nullptr);
  ~TSplashScreen();
  TSplashScreen(const TSplashScreen&) = delete;
  TSplashScreen& operator=(const TSplashScreen&) = delete;

  // The splash a book asks for, shown centred; nothing when its display
  // time entry is empty.
  static std::unique_ptr<TSplashScreen> ShowIfWanted(const archive::BookImage& book,
                                                     const std::function<void(const std::string&)>& report_error,
                                                     settings::PicturePixelBudget* pictures = nullptr);

  // The splash's window, a GtkWindow; it lives until the splash goes.
  GtkWindow* window() const { return window_; }
  bool get_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE; }

  // Draws the picture at once, before the main window is built.
  void RepaintNow();
  // Keeps the splash above `window`, which opens after it: where no window
  // manager keeps the splash above other windows, the splash is raised
  // again each time `window` is shown, until the splash closes.
  void StayAbove(GtkWindow* window);
  // The timer's tick: the splash goes away for good.
  void Timer1Timer();

  bool closed() const { return closed_; }
  bool timer_enabled() const { return timer_.active(); }
  int64_t interval_milliseconds() const { return interval_; }
  // The size of the picture, 0 x 0 when there is none.
  int picture_width() const;
  int picture_height() const;

  // The picture, a GtkImage in the window.
  GtkWidget* Image1;

 private:
  void FormCreate(const archive::BookImage& book, settings::PicturePixelBudget& pictures);
  void Raise();
  static gboolean OnTimer(gpointer self);
  static void OnMainWindowMap(GtkWidget* window, gpointer self);
#if !GTK_CHECK_VERSION(4, 0, 0)
  static gboolean OnButtonPress(GtkWidget* window, GdkEventButton* event, gpointer self);
  static gboolean OnKeyPress(GtkWidget* window, GdkEventKey* key, gpointer self);
  static gboolean OnMainWindowMapEvent(GtkWidget* window, GdkEvent* event, gpointer self);
#else
  static void OnPressed(GtkGestureClick* press, int presses, double x, double y, gpointer self);
  static gboolean OnKeyPressed(GtkEventControllerKey* keys, guint keyval, guint keycode, GdkModifierType state,
                               gpointer self);
  static void OnMainWindowRealize(GtkWidget* window, gpointer self);
#endif

  GtkWindow* window_;
  viewer::Picture picture_;
  platform::SourceId timer_;
  platform::SignalConnection click_, key_;
  // StayAbove's watches of the main window's showing and of its mapping.
  platform::SignalConnection shown_watch_;
  platform::SignalConnection mapped_watch_;
#if GTK_CHECK_VERSION(4, 0, 0)
  // On X11, GTK 4 reports no mapping of its own: the server's is watched,
  // from when the main window has been realised.
  platform::SignalConnection realized_watch_;
  std::optional<platform::X11StackingWatch> stacking_watch_;
#endif
  int64_t interval_ = 0;
  bool closed_ = false;
};

}  // namespace onebook::startup
