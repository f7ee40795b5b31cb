// The web view's place in the main window. WebKit gives the view the
// natural size of the page it shows, and a window of fixed size takes the
// natural size of what it holds: a tall first page, loaded before the
// window shows, would stretch the window to the screen's height. The frame
// asks the window for no more than the least the view needs; the window
// keeps the book's size and the page scrolls inside it.
#pragma once

#include <gtk/gtk.h>

namespace onebook::viewer {

// A new frame whose natural size is its least size (a GtkBox on GTK 3, a
// widget of its own on GTK 4). Floating, for the container that takes it.
GtkWidget* NewBrowserFrame();

// The frame's one child, the web view: given to it, and taken back.
void BrowserFrameSetChild(GtkWidget* frame, GtkWidget* child);
void BrowserFrameRemoveChild(GtkWidget* frame, GtkWidget* child);

}  // namespace onebook::viewer
