// The visual of the windows that open over the main window.
#pragma once

#include <gtk/gtk.h>

namespace onebook::platform {

// Gives `window`, not yet realized, the screen's own visual (the root
// window's), where that differs from the one GTK would give it.
//
// On an X server with GLX, GTK gives every window the visual it chose for
// OpenGL, which is not the root window's. Screen grabbers that assemble the
// screen visual by visual (xwd, ImageMagick's import) then read all the
// windows of that visual and colormap through the lowest of them, and a
// window lying wholly over another one, as the splash and the dialogs lie
// over the main window, comes out as a black rectangle. With a visual of its
// own the window is read by itself. The main window keeps GTK's choice,
// which its web view may draw with.
//
// Nothing changes on other displays, where the root window's visual is not
// one GTK can draw with in the same depth, or on GTK 4, which chooses no
// visual of its own for a window.
void UseScreenVisual(GtkWidget* window);

}  // namespace onebook::platform
