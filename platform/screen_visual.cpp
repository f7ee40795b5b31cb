/*
 * Puts a window on the root window's visual once it has checked that GTK can draw with it; a
 * failed check leaves the window as it was.
 */
#include "platform/screen_visual.h"

#include <gdk/gdkx.h>

namespace onebook::platform {

void UseScreenVisual(GtkWindow* window) {
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  if (screen == nullptr || !GDK_IS_X11_SCREEN(screen)) return;
  GdkVisual* chosen = gdk_screen_get_system_visual(screen);
  Screen* x_screen = gdk_x11_screen_get_xscreen(screen);
  // X knows the visual by its id; the lookup gives GDK's own object for it, which can be compared
  // by pointer.
  GdkVisual* own = gdk_x11_screen_lookup_visual(screen, DefaultVisualOfScreen(x_screen)->visualid);
  if (own == nullptr || own == chosen) return;
  // GTK draws in true colour only, and in the depth it chose.
  if (gdk_visual_get_visual_type(own) != GDK_VISUAL_TRUE_COLOR ||
      gdk_visual_get_depth(own) != gdk_visual_get_depth(chosen))
    return;
  gtk_widget_set_visual(GTK_WIDGET(window), own);
}

}  // namespace onebook::platform
