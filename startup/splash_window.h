// The splash window: the book's picture, borderless and above other
// windows, centred, for the book's display time.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/book_image.h"
#include "settings/bitmap_check.h"

namespace onebook::startup {

class TSplashScreen : public Gtk::Window {
 public:
  // Creation: the picture and the timer are prepared. A display time that
  // is not a whole number, or a picture that is not a bitmap, is reported
  // through `report_error` and creation goes on without the rest.
  // The picture's pixels are taken from `pictures`, the book's budget,
  // when one is given.
  TSplashScreen(const archive::BookImage& book, const std::function<void(const std::string&)>& report_error,
                settings::PicturePixelBudget* pictures = nullptr);
  ~TSplashScreen() override;

  // The splash a book asks for, shown centred; nothing when its display
  // time entry is empty.
  static std::unique_ptr<TSplashScreen> ShowIfWanted(const archive::BookImage& book,
                                                     const std::function<void(const std::string&)>& report_error,
                                                     settings::PicturePixelBudget* pictures = nullptr);

  // Draws the picture at once, before the main window is built.
  void RepaintNow();
  // Keeps the splash above `window`, which opens after it: where no window
  // manager keeps the splash above other windows, the splash is raised
  // again each time `window` is shown, until the splash closes.
  void StayAbove(Gtk::Window& window);
  // The timer's tick: the splash goes away for good.
  void Timer1Timer();

  bool closed() const { return closed_; }
  bool timer_enabled() const { return timer_.connected(); }
  int64_t interval_milliseconds() const { return interval_; }
  // The size of the picture, 0 x 0 when there is none.
  int picture_width() const;
  int picture_height() const;

  Gtk::Image Image1;

 private:
  void FormCreate(const archive::BookImage& book, settings::PicturePixelBudget& pictures);

  sigc::connection timer_;
  // StayAbove's watches of the main window's showing and of its mapping.
  sigc::connection shown_watch_;
  sigc::connection mapped_watch_;
  int64_t interval_ = 0;
  bool closed_ = false;
};

}  // namespace onebook::startup
