#include "viewer/windows_bitmap.h"

#include "settings/bitmap_check.h"

namespace onebook::viewer {

namespace {

// Feeds the whole file to the bitmap decoder; null when it refuses it.
Picture DecodeBitmap(std::string_view bytes) {
  GError* error = nullptr;
  auto loader = platform::GObjectHandle<GdkPixbufLoader>::Adopt(gdk_pixbuf_loader_new_with_type("bmp", &error));
  if (!loader) {
    g_clear_error(&error);
    return {};
  }
  bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                         &error) != FALSE;
  // Closed in any case: a loader left open complains when it goes.
  bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr) != FALSE;
  g_clear_error(&error);
  if (!written || !closed) return {};
  return Picture::Share(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

}  // namespace

Picture LoadWindowsBitmap(std::string_view bytes, settings::PicturePixelBudget& budget) {
  // The header is checked first, so that the decoder only ever sees a
  // bitmap file and nothing else that it might also know how to read.
  const settings::BitmapSize size = settings::CheckWindowsBitmap(bytes);
  if (size.width == 0) return {};
  budget.Take(size);
  Picture picture = DecodeBitmap(bytes);
  if (!picture || gdk_pixbuf_get_width(picture.get()) != size.width ||
      gdk_pixbuf_get_height(picture.get()) != size.height)
    throw settings::InvalidBitmapError();
  return picture;
}

}  // namespace onebook::viewer
