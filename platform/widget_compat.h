// The few widget calls whose form differs between GTK 3 and GTK 4, each in
// one small function, so that the panels read the same on both. Everything
// else the panels call exists in both.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/gobject_handle.h"

namespace onebook::platform {

// A new widget's floating reference, made the caller's own.
template <typename T>
GObjectHandle<T> SinkWidget(GtkWidget* widget) {
  return GObjectHandle<T>::Adopt(reinterpret_cast<T*>(g_object_ref_sink(widget)));
}

// Adds `child` at the end of `box`; the box's direction is its own.
inline void AppendToBox(GtkWidget* box, GtkWidget* child) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_box_append(GTK_BOX(box), child);
#else
  gtk_container_add(GTK_CONTAINER(box), child);
#endif
}

// The one child of a button, a scrolled window or a window.
inline void SetButtonChild(GtkWidget* button, GtkWidget* child) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_button_set_child(GTK_BUTTON(button), child);
#else
  gtk_container_add(GTK_CONTAINER(button), child);
#endif
}

inline GtkWidget* ButtonChild(GtkWidget* button) {
#if GTK_CHECK_VERSION(4, 0, 0)
  return gtk_button_get_child(GTK_BUTTON(button));
#else
  return gtk_bin_get_child(GTK_BIN(button));
#endif
}

inline void SetWindowChild(GtkWidget* window, GtkWidget* child) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_window_set_child(GTK_WINDOW(window), child);
#else
  gtk_container_add(GTK_CONTAINER(window), child);
#endif
}

// A scrolled window holding `child`, with a frame or without.
inline GtkWidget* NewScrolledWindow(GtkWidget* child, bool framed) {
#if GTK_CHECK_VERSION(4, 0, 0)
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(scroller), framed);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), child);
#else
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), framed ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
  gtk_container_add(GTK_CONTAINER(scroller), child);
#endif
  return scroller;
}

// A button drawn without its frame until pointed at.
inline void MakeFlat(GtkWidget* button) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_button_set_has_frame(GTK_BUTTON(button), FALSE);
#else
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
#endif
}

// The name a screen reader reads out for `widget`.
inline void SetAccessibleName(GtkWidget* widget, const std::string& name) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
#else
  atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
#endif
}

// The same space on every side of `widget`.
inline void SetMargins(GtkWidget* widget, int margin) {
  gtk_widget_set_margin_start(widget, margin);
  gtk_widget_set_margin_end(widget, margin);
  gtk_widget_set_margin_top(widget, margin);
  gtk_widget_set_margin_bottom(widget, margin);
}

// A style sheet held for widgets to add.
inline GObjectHandle<GtkCssProvider> NewStyle(const char* css) {
  auto style = GObjectHandle<GtkCssProvider>::Adopt(gtk_css_provider_new());
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_css_provider_load_from_data(style.get(), css, -1);
#else
  gtk_css_provider_load_from_data(style.get(), css, -1, nullptr);
#endif
  return style;
}

// The window `widget` stands in, or null while it stands in none.
inline GtkWindow* WindowOf(GtkWidget* widget) {
#if GTK_CHECK_VERSION(4, 0, 0)
  GtkRoot* root = gtk_widget_get_root(widget);
  return root != nullptr && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
#else
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  return top != nullptr && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
#endif
}

// The text of an entry, as UTF-8, and setting it.
inline std::string EntryText(GtkWidget* entry) {
#if GTK_CHECK_VERSION(4, 0, 0)
  return gtk_editable_get_text(GTK_EDITABLE(entry));
#else
  return gtk_entry_get_text(GTK_ENTRY(entry));
#endif
}

// The pointer over `window` shows the busy cursor, or the usual one again.
inline void ShowBusyCursor(GtkWindow* window, bool busy) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_widget_set_cursor_from_name(GTK_WIDGET(window), busy ? "wait" : nullptr);
#else
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface == nullptr) return;
  if (!busy) {
    gdk_window_set_cursor(surface, nullptr);
    return;
  }
  auto cursor = GObjectHandle<GdkCursor>::Adopt(gdk_cursor_new_for_display(gdk_window_get_display(surface), GDK_WATCH));
  gdk_window_set_cursor(surface, cursor.get());
#endif
}

// Text with &, < and > written as markup shows them as they are.
inline std::string EscapeMarkup(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string result(escaped);
  g_free(escaped);
  return result;
}

}  // namespace onebook::platform
