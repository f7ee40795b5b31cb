// The web view's place in the main window. WebKit gives the view the
// natural size of the page it shows, and a window of fixed size takes the
// natural size of what it holds: a tall first page, loaded before the
// window shows, would stretch the window to the screen's height. The frame
// asks the window for no more than the least the view needs; the window
// keeps the book's size and the page scrolls inside it.
#pragma once

#include <gtkmm.h>

namespace onebook::viewer {

class BrowserFrame : public Gtk::Box {
 public:
  BrowserFrame() = default;

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
};

}  // namespace onebook::viewer
