#include "viewer/windows_bitmap.h"

#include <gdkmm/pixbufloader.h>

#include "startup/bitmap_check.h"

namespace onebook::viewer {

Glib::RefPtr<Gdk::Pixbuf> LoadWindowsBitmap(std::string_view bytes) {
  // The header is checked first, so that the decoder only ever sees a
  // bitmap file and nothing else that it might also know how to read.
  const startup::BitmapSize size = startup::CheckWindowsBitmap(bytes);
  if (size.width == 0) return {};
  try {
    auto loader = Gdk::PixbufLoader::create("bmp");
    loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
    loader->close();
    auto picture = loader->get_pixbuf();
    if (!picture || picture->get_width() != size.width || picture->get_height() != size.height)
      throw startup::InvalidBitmapError();
    return picture;
  } catch (const Glib::Error&) {
    throw startup::InvalidBitmapError();
  }
}

}  // namespace onebook::viewer
