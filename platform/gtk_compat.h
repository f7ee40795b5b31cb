// The few calls that GTK 3 and GTK 4 spell differently, each in one small
// function, so that the window code and its panels are written once for
// both; and the few small widget helpers they share.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/gobject_handle.h"

#if GTK_CHECK_VERSION(4, 0, 0)
#include "platform/x11_window_frame.h"
#endif

namespace onebook::platform {

// The Alt key's modifier.
#if GTK_CHECK_VERSION(4, 0, 0)
inline constexpr guint kAltModifier = GDK_ALT_MASK;
#else
inline constexpr guint kAltModifier = GDK_MOD1_MASK;
#endif

// Adds `child` at the end of `box`; `expand` gives it the room left over.
inline void BoxAppend(GtkWidget* box, GtkWidget* child, bool expand) {
#if GTK_CHECK_VERSION(4, 0, 0)
  if (gtk_orientable_get_orientation(GTK_ORIENTABLE(box)) == GTK_ORIENTATION_HORIZONTAL)
    gtk_widget_set_hexpand(child, expand);
  else
    gtk_widget_set_vexpand(child, expand);
  gtk_box_append(GTK_BOX(box), child);
#else
  gtk_box_pack_start(GTK_BOX(box), child, expand, expand, 0);
#endif
}

// Places `child` at the end of a box whose earlier child expands.
inline void BoxAppendAtEnd(GtkWidget* box, GtkWidget* child) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_box_append(GTK_BOX(box), child);
#else
  gtk_box_pack_end(GTK_BOX(box), child, FALSE, FALSE, 0);
#endif
}

// Moves `child` of `box` to the place after `sibling`, or first when null.
inline void BoxPlaceAfter(GtkWidget* box, GtkWidget* child, GtkWidget* sibling) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_box_reorder_child_after(GTK_BOX(box), child, sibling);
#else
  int position = 0;
  if (sibling != nullptr) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_INT);
    gtk_container_child_get_property(GTK_CONTAINER(box), sibling, "position", &value);
    position = g_value_get_int(&value) + 1;
    g_value_unset(&value);
  }
  gtk_box_reorder_child(GTK_BOX(box), child, position);
#endif
}

inline void BoxRemove(GtkWidget* box, GtkWidget* child) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_box_remove(GTK_BOX(box), child);
#else
  gtk_container_remove(GTK_CONTAINER(box), child);
#endif
}

inline void WindowSetChild(GtkWidget* window, GtkWidget* child) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_window_set_child(GTK_WINDOW(window), child);
#else
  gtk_container_add(GTK_CONTAINER(window), child);
#endif
}

// The two sides of a splitter: the first keeps its size when the window
// is resized, the second takes the change.
inline void PanedSetSides(GtkWidget* paned, GtkWidget* start, GtkWidget* end) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_paned_set_start_child(GTK_PANED(paned), start);
  gtk_paned_set_resize_start_child(GTK_PANED(paned), FALSE);
  gtk_paned_set_shrink_start_child(GTK_PANED(paned), FALSE);
  gtk_paned_set_end_child(GTK_PANED(paned), end);
  gtk_paned_set_resize_end_child(GTK_PANED(paned), TRUE);
  gtk_paned_set_shrink_end_child(GTK_PANED(paned), TRUE);
#else
  gtk_paned_pack1(GTK_PANED(paned), start, FALSE, FALSE);
  gtk_paned_pack2(GTK_PANED(paned), end, TRUE, TRUE);
#endif
}

// Shows `widget` and everything in it that is not kept out (GTK 4 shows
// children by default).
inline void ShowAll(GtkWidget* widget) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_widget_set_visible(widget, TRUE);
#else
  gtk_widget_show_all(widget);
#endif
}

// Keeps `widget` hidden through ShowAll of what holds it, until shown by
// itself.
inline void KeepOutOfShowAll(GtkWidget* widget, bool keep) {
#if GTK_CHECK_VERSION(4, 0, 0)
  (void)widget;
  (void)keep;
#else
  gtk_widget_set_no_show_all(widget, keep);
#endif
}

// A new top-level window; GTK keeps it until DestroyWindow.
inline GtkWidget* NewWindow() {
#if GTK_CHECK_VERSION(4, 0, 0)
  return gtk_window_new();
#else
  return gtk_window_new(GTK_WINDOW_TOPLEVEL);
#endif
}

// The text of a GtkEntry, and setting it.
inline std::string EntryText(GtkWidget* entry) {
#if GTK_CHECK_VERSION(4, 0, 0)
  return gtk_editable_get_text(GTK_EDITABLE(entry));
#else
  return gtk_entry_get_text(GTK_ENTRY(entry));
#endif
}

inline void SetEntryText(GtkWidget* entry, const std::string& text) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str());
#else
  gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
#endif
}

// Destroys a top-level window and what it holds.
inline void DestroyWindow(GtkWidget* window) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_window_destroy(GTK_WINDOW(window));
#else
  gtk_widget_destroy(window);
#endif
}

// The window holding `widget`, or null.
inline GtkWindow* ToplevelOf(GtkWidget* widget) {
#if GTK_CHECK_VERSION(4, 0, 0)
  GtkRoot* root = gtk_widget_get_root(widget);
  return root != nullptr && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
#else
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  return toplevel != nullptr && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
#endif
}

inline void LoadCss(GtkCssProvider* provider, const std::string& css) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()));
#else
  gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()), nullptr);
#endif
}

// Has `window` drawn without OpenGL. On GTK 4 the first window a run
// realises with GTK's OpenGL renderer sets OpenGL up, which takes a fifth
// of a second and more with software OpenGL; a small picture shown at once
// (the splash) is realised here with GTK's Cairo renderer instead, and the
// set-up waits for the main window, by when WebKit's page process is
// starting beside it. A renderer the user names (GSK_RENDERER) is left to
// draw every window. GTK 3 draws every window without OpenGL: nothing to do.
inline void DrawWithoutOpenGL([[maybe_unused]] GtkWindow* window) {
#if GTK_CHECK_VERSION(4, 0, 0)
  // GTK asks the display for a renderer chosen for it before anything else.
  static constexpr char kRendererChoice[] = "gsk-renderer";
  static constexpr char kCairoRenderer[] = "cairo";
  GObject* display = G_OBJECT(gtk_widget_get_display(GTK_WIDGET(window)));
  const bool choose = g_getenv("GSK_RENDERER") == nullptr && g_object_get_data(display, kRendererChoice) == nullptr;
  if (choose) g_object_set_data(display, kRendererChoice, const_cast<char*>(kCairoRenderer));
  gtk_widget_realize(GTK_WIDGET(window));
  if (choose) g_object_set_data(display, kRendererChoice, nullptr);
#endif
}

#if GTK_CHECK_VERSION(4, 0, 0)
// Calls `handler` once `window` is realised: at once where it is already,
// else from its "realize" signal, whose connection is returned. For what
// needs the window's surface but must not realise the window early (on
// GTK 4 that makes its renderer).
inline SignalConnection WhenRealized(GtkWindow* window, void (*handler)(GtkWidget* window, gpointer data),
                                     gpointer data) {
  if (gtk_widget_get_realized(GTK_WIDGET(window))) {
    handler(GTK_WIDGET(window), data);
    return {};
  }
  return Connect(window, "realize", G_CALLBACK(handler), data);
}

// A window's frame on X11, realised for it; nothing on other display servers.
inline std::optional<X11WindowFrame> X11FrameOf(GtkWindow* window) {
  gtk_widget_realize(GTK_WIDGET(window));
  return X11WindowFrame::For(gtk_native_get_surface(GTK_NATIVE(window)));
}

// On "map", before the surface has its size: the size GTK gives a window,
// its default size but no less than what it holds needs; the place is
// taken once the server has mapped it (the frame waits for that). The
// window is centred on its monitor, or over its parent where `over_parent`
// is set and it has one; a window manager places a window over its parent
// itself, and is left to.
inline void CentreWhenMapped(GtkWidget* widget, gpointer over_parent) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  std::optional<X11WindowFrame> frame = X11WindowFrame::For(surface);
  if (!frame || (over_parent != nullptr && frame->WindowManagerRuns())) return;
  GdkRectangle area{};
  GtkWindow* parent = over_parent != nullptr ? gtk_window_get_transient_for(GTK_WINDOW(widget)) : nullptr;
  std::optional<X11WindowFrame> parent_frame =
      parent != nullptr && gtk_widget_get_realized(GTK_WIDGET(parent))
          ? X11WindowFrame::For(gtk_native_get_surface(GTK_NATIVE(parent)))
          : std::nullopt;
  if (std::optional<GdkRectangle> parent_area = parent_frame ? parent_frame->Area() : std::nullopt) {
    area = *parent_area;
  } else {
    GdkMonitor* monitor = gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface);
    if (monitor == nullptr) return;
    gdk_monitor_get_geometry(monitor, &area);
  }
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(GTK_WINDOW(widget), &width, &height);
  int least = 0;
  gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &least, nullptr, nullptr, nullptr);
  width = std::max(width, least);
  gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width, &least, nullptr, nullptr, nullptr);
  height = std::max(height, least);
  frame->Move(CentredPosition(area, width, height));
}
#endif

// Centres `window` on the screen whenever it is shown, or leaves its place
// to the window manager. GTK 4 leaves the place of a window to the display
// server: on X11 the window frame asks for it, on Wayland nothing can.
inline void CentreOnScreen(GtkWindow* window, bool centre) {
#if GTK_CHECK_VERSION(4, 0, 0)
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(CentreWhenMapped), nullptr);
  if (centre) g_signal_connect(window, "map", G_CALLBACK(CentreWhenMapped), nullptr);
#else
  gtk_window_set_position(window, centre ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
#endif
}

// Centres `window` over the window it belongs to whenever it is shown.
// GTK 4 leaves this to the display server too: on X11 the window frame
// asks for it, on Wayland the compositor decides.
inline void CentreOnParent(GtkWindow* window) {
#if GTK_CHECK_VERSION(4, 0, 0)
  static int over_parent = 1;  // any address: "over the parent"
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(CentreWhenMapped), nullptr);
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(CentreWhenMapped), &over_parent);
  g_signal_connect(window, "map", G_CALLBACK(CentreWhenMapped), &over_parent);
#else
  gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
#endif
}

inline void MinimiseWindow(GtkWindow* window) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_window_minimize(window);
#else
  gtk_window_iconify(window);
#endif
}

// Asks the window manager to keep `window` above others. GTK 4 has no such
// request; on X11 the window frame sets it, on Wayland nothing can.
inline void KeepAbove(GtkWindow* window, bool above) {
#if GTK_CHECK_VERSION(4, 0, 0)
  if (std::optional<X11WindowFrame> frame = X11FrameOf(window)) frame->SetKeepAbove(above);
#else
  gtk_window_set_keep_above(window, above);
#endif
}

// Tells the window manager that `window` is a dialog, also where it has no
// parent to be a dialog of (a message before the main window shows). GTK 4
// says so only for a window with a parent; on X11 the window frame says it
// for the others, on Wayland nothing can.
inline void MarkAsDialog(GtkWindow* window) {
#if GTK_CHECK_VERSION(4, 0, 0)
  if (std::optional<X11WindowFrame> frame = X11FrameOf(window)) frame->SetKind(X11WindowKind::kDialog);
#else
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
#endif
}

// Runs `dialog` modally until it is answered; returns its response.
inline int RunDialog(GtkDialog* dialog) {
#if GTK_CHECK_VERSION(4, 0, 0)
  struct Run {
    GMainLoop* loop;
    int response = GTK_RESPONSE_NONE;
  } run{g_main_loop_new(nullptr, FALSE)};
  gulong id = g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer data) {
                                 auto* state = static_cast<Run*>(data);
                                 state->response = response;
                                 g_main_loop_quit(state->loop);
                               }),
                               &run);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_present(GTK_WINDOW(dialog));
  g_main_loop_run(run.loop);
  g_signal_handler_disconnect(dialog, id);
  g_main_loop_unref(run.loop);
  return run.response;
#else
  return gtk_dialog_run(dialog);
#endif
}

// Opens the display for the toolkit; false when there is none to open.
inline bool InitToolkit(int* argc, char*** argv) {
#if GTK_CHECK_VERSION(4, 0, 0)
  (void)argc;
  (void)argv;
  return gtk_init_check();
#else
  return gtk_init_check(argc, argv);
#endif
}

// Runs what the main loop has pending, without waiting.
inline void RunPendingEvents() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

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
  LoadCss(style.get(), css);
  return style;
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
