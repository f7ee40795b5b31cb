// Windows bitmap files as pictures for the toolkit.
#pragma once

#include <gdkmm/pixbuf.h>

#include <string_view>

namespace onebook::viewer {

// The picture a bitmap file holds; empty bytes give an empty picture (a null
// pointer), which shows as nothing and takes no room. Throws
// settings::InvalidBitmapError ("Bitmap image is not valid") for anything
// that is not a bitmap file the viewer can show.
Glib::RefPtr<Gdk::Pixbuf> LoadWindowsBitmap(std::string_view bytes);

}  // namespace onebook::viewer
