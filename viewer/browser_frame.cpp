#include "viewer/browser_frame.h"

namespace onebook::viewer {

void BrowserFrame::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  natural = minimum;
}

void BrowserFrame::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_height_vfunc(minimum, natural);
  natural = minimum;
}

void BrowserFrame::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_for_height_vfunc(height, minimum, natural);
  natural = minimum;
}

void BrowserFrame::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
  natural = minimum;
}

}  // namespace onebook::viewer
