// Windows bitmap files as pictures for the toolkit.
#pragma once

#include <gdkmm/pixbuf.h>

#include <string_view>

#include "settings/bitmap_check.h"

namespace onebook::viewer {

// The picture a bitmap file holds; empty bytes give an empty picture (a null
// pointer), which shows as nothing and takes no room. Throws
// settings::InvalidBitmapError ("Bitmap image is not valid") for anything
// that is not a bitmap file the viewer can show, and
// settings::PicturesTooLargeError when its pixels pass what is left of the
// book's `budget`, from which they are taken before anything is decoded.
Glib::RefPtr<Gdk::Pixbuf> LoadWindowsBitmap(std::string_view bytes, settings::PicturePixelBudget& budget);

}  // namespace onebook::viewer
