// Windows bitmap files as pictures for the toolkit.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

#include "platform/gobject_handle.h"
#include "settings/bitmap_check.h"

namespace onebook::viewer {

using Picture = platform::GObjectHandle<GdkPixbuf>;

// The picture a bitmap file holds; empty bytes give an empty picture (a null
// handle), which shows as nothing and takes no room. Throws
// settings::InvalidBitmapError ("Bitmap image is not valid") for anything
// that is not a bitmap file the viewer can show, and
// settings::PicturesTooLargeError when its pixels pass what is left of the
// book's `budget`, from which they are taken before anything is decoded.
Picture LoadWindowsBitmap(std::string_view bytes, settings::PicturePixelBudget& budget);

}  // namespace onebook::viewer
