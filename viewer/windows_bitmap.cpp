#include "viewer/windows_bitmap.h"

#include <gdkmm/pixbufloader.h>

#include "settings/bitmap_check.h"

namespace onebook::viewer {

Glib::RefPtr<Gdk::Pixbuf> LoadWindowsBitmap(std::string_view bytes, settings::PicturePixelBudget& budget) {
  // The header is checked first, so that the decoder only ever sees a
  // bitmap file and nothing else that it might also know how to read.
  const settings::BitmapSize size = settings::CheckWindowsBitmap(bytes);
  if (size.width == 0) return {};
  budget.Take(size);
  try {
    auto loader = Gdk::PixbufLoader::create("bmp");
    loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
    loader->close();
    auto picture = loader->get_pixbuf();
    if (!picture || picture->get_width() != size.width || picture->get_height() != size.height)
      throw settings::InvalidBitmapError();
    return picture;
  } catch (const Glib::Error&) {
    throw settings::InvalidBitmapError();
  }
}

}  // namespace onebook::viewer
