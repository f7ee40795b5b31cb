/*
 * Talks to the X server about the window behind a GTK 4 surface: its type, Motif hints, position,
 * stacking and keep-above state. Type and hints are properties written at once, but position and
 * keep-above depend on whether the server has mapped the window. If it has, the request goes out
 * immediately; if not, it waits in a record on the surface, which a handler of the display's
 * events applies and frees at the window's MapNotify. A separate watch listens to the same events
 * and raises one window when another is mapped or reconfigured.
 */
#include "platform/x11_window_frame.h"

#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace onebook::platform {

namespace {

// _NET_WM_STATE's actions, from the window manager's conventions.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
// The request comes from an ordinary application.
constexpr long kSourceApplication = 1;

// A kind without a case of its own ends at the normal type.
const char* TypeAtomName(X11WindowKind kind) {
  switch (kind) {
    case X11WindowKind::kUtility: return "_NET_WM_WINDOW_TYPE_UTILITY";
    case X11WindowKind::kDialog: return "_NET_WM_WINDOW_TYPE_DIALOG";
    case X11WindowKind::kSplash: return "_NET_WM_WINDOW_TYPE_SPLASH";
    case X11WindowKind::kNormal: break;
  }
  return "_NET_WM_WINDOW_TYPE_NORMAL";
}

Display* XDisplayOf(GdkSurface* surface) { return gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)); }

Atom AtomOf(GdkSurface* surface, const char* name) {
  return gdk_x11_get_xatom_by_name_for_display(gdk_surface_get_display(surface), name);
}

// Xlib buffers requests; without the flush the move could wait until something else empties the
// buffer.
void MoveNow(GdkSurface* surface, ScreenPoint where) {
  XMoveWindow(XDisplayOf(surface), gdk_x11_surface_get_xid(surface), where.x, where.y);
  XFlush(XDisplayOf(surface));
}

// A mapped window's state belongs to the window manager: it is asked, by a
// message to the root window, rather than written.
void SetKeepAboveNow(GdkSurface* surface, bool above) {
  Display* display = XDisplayOf(surface);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gdk_x11_surface_get_xid(surface);
  event.xclient.message_type = AtomOf(surface, "_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = above ? kStateAdd : kStateRemove;
  event.xclient.data.l[1] = static_cast<long>(AtomOf(surface, "_NET_WM_STATE_ABOVE"));
  // One message can change two states; zero says there is no second one.
  event.xclient.data.l[2] = 0;
  event.xclient.data.l[3] = kSourceApplication;
  // The event names the window it concerns but is sent to the root, with the masks under which a
  // window manager listens there.
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XFlush(display);
}

// What was asked of a window not yet mapped, kept on its surface until the
// X server reports it mapped: the window manager manages a window before
// it maps it, so it then heeds requests about it. (GDK counts a surface as
// mapped as soon as it asks for the mapping, which is too early.)
struct PendingFrame {
  // A plain pointer, because the surface owns the record: a counted reference back to it would
  // keep both alive for good.
  GdkSurface* surface = nullptr;  // owns this record
  GdkDisplay* display = nullptr;
  gulong handler = 0;
  // Empty means nothing was asked, so mapping leaves that property alone. A later request before
  // the mapping overwrites an earlier one.
  std::optional<ScreenPoint> position;
  std::optional<bool> above;
};
constexpr const char* kPendingKey = "onebook-pending-x11-frame";

// Runs when the record is cleared after use or when the surface goes away unmapped. Disconnecting
// keeps the handler from being called with a freed record.
void DropPending(gpointer data) {
  std::unique_ptr<PendingFrame> pending(static_cast<PendingFrame*>(data));
  g_signal_handler_disconnect(pending->display, pending->handler);
}

gboolean OnXEvent(GdkX11Display*, gpointer xevent, gpointer data) {
  const auto* event = static_cast<const XEvent*>(xevent);
  auto* pending = static_cast<PendingFrame*>(data);
  // The signal brings the events of the whole display, so those of other windows are passed by.
  if (event->type != MapNotify || event->xmap.window != gdk_x11_surface_get_xid(pending->surface)) return FALSE;
  if (pending->position) MoveNow(pending->surface, *pending->position);
  if (pending->above) SetKeepAboveNow(pending->surface, *pending->above);
  // This has to come last: DropPending deletes the record and disconnects this handler, so
  // `pending` must not be used afterwards.
  g_object_set_data(G_OBJECT(pending->surface), kPendingKey, nullptr);  // frees it
  return FALSE;  // GDK handles the event as usual
}

// Finds the surface's record or makes it, so that a position and a keep-above request made before
// mapping share one record and one handler.
PendingFrame& PendingOf(GdkSurface* surface) {
  auto* pending = static_cast<PendingFrame*>(g_object_get_data(G_OBJECT(surface), kPendingKey));
  if (pending != nullptr) return *pending;
  auto fresh = std::make_unique<PendingFrame>();
  fresh->surface = surface;
  fresh->display = gdk_surface_get_display(surface);
  fresh->handler = g_signal_connect(fresh->display, "xevent", G_CALLBACK(OnXEvent), fresh.get());
  pending = fresh.get();
  // From here the surface owns the record; `pending` was taken beforehand because release() leaves
  // `fresh` empty.
  g_object_set_data_full(G_OBJECT(surface), kPendingKey, fresh.release(), DropPending);
  return *pending;
}

// Whether the X server has mapped the window (GDK's own flag is set when
// the mapping is asked for).
bool IsMappedOnServer(GdkSurface* surface) {
  XWindowAttributes attributes{};
  // A failed query counts as not mapped, which makes the caller store its request instead of
  // sending it.
  return XGetWindowAttributes(XDisplayOf(surface), gdk_x11_surface_get_xid(surface), &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

}  // namespace

// An 800 by 600 window in a 1920 by 1080 area starting at (1920, 0) goes to (1920 + 560, 0 + 240)
// = (2480, 240). A window larger than the area starts at its top left corner, because a negative
// offset is raised to 0.
ScreenPoint CentredPosition(const GdkRectangle& area, int width, int height) {
  return {area.x + std::max(0, (area.width - width) / 2), area.y + std::max(0, (area.height - height) / 2)};
}

// The only check for an X11 surface; the other methods call X11 functions on it without asking
// again.
std::optional<X11WindowFrame> X11WindowFrame::For(GdkSurface* surface) {
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return std::nullopt;
  return X11WindowFrame(surface);
}

void X11WindowFrame::SetKind(X11WindowKind kind) const {
  GdkSurface* surface = surface_.get();
  Atom type = AtomOf(surface, TypeAtomName(kind));
  // Format 32 means items of C type long to Xlib, even where a long has 64 bits, and an Atom has
  // that size.
  XChangeProperty(XDisplayOf(surface), gdk_x11_surface_get_xid(surface), AtomOf(surface, "_NET_WM_WINDOW_TYPE"),
                  XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
}

void X11WindowFrame::SetMotifHints(unsigned long decorations, unsigned long functions) const {
  // The items not set stay zero, and the flags do not claim them. Decorations border and title (2
  // + 8) with functions move and close (4 + 32) give {3, 36, 10, 0, 0}.
  unsigned long hints[kMotifHintItems] = {};
  hints[kMotifFlags] = kMotifHasFunctions | kMotifHasDecorations;
  hints[kMotifFunctions] = functions;
  hints[kMotifDecorations] = decorations;
  GdkSurface* surface = surface_.get();
  const Atom motif = AtomOf(surface, "_MOTIF_WM_HINTS");
  XChangeProperty(XDisplayOf(surface), gdk_x11_surface_get_xid(surface), motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), kMotifHintItems);
  XFlush(XDisplayOf(surface));
}

void X11WindowFrame::SetSkipTaskbar(bool skip) const { gdk_x11_surface_set_skip_taskbar_hint(surface_.get(), skip); }

void X11WindowFrame::Move(ScreenPoint where) const {
  if (IsMappedOnServer(surface_.get())) MoveNow(surface_.get(), where);
  else PendingOf(surface_.get()).position = where;
}

std::optional<GdkRectangle> X11WindowFrame::Area() const {
  Display* display = XDisplayOf(surface_.get());
  const Window window = gdk_x11_surface_get_xid(surface_.get());
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  // XGetGeometry gives a position relative to the parent, which may be the window manager's frame,
  // so the window's own corner is translated to root coordinates, overwriting x and y. The size
  // comes from the first call and leaves out the border.
  if (XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
      XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0)
    return std::nullopt;
  return GdkRectangle{x, y, static_cast<int>(width), static_cast<int>(height)};
}

void X11WindowFrame::Raise() const {
  XRaiseWindow(XDisplayOf(surface_.get()), gdk_x11_surface_get_xid(surface_.get()));
  XFlush(XDisplayOf(surface_.get()));
}

bool X11WindowFrame::WindowManagerRuns() const {
  GdkX11Screen* screen = gdk_x11_display_get_screen(gdk_surface_get_display(surface_.get()));
  // GDK reports the name "unknown" when it finds no window manager; the string_view compares the
  // text, not the pointers.
  return std::string_view(gdk_x11_screen_get_window_manager_name(screen)) != "unknown";
}

void X11WindowFrame::SetKeepAbove(bool above) const {
  if (IsMappedOnServer(surface_.get())) SetKeepAboveNow(surface_.get(), above);
  else PendingOf(surface_.get()).above = above;
}

X11StackingWatch::X11StackingWatch(const X11WindowFrame& above, GdkSurface* below)
    : above_(above),
      below_(GObjectHandle<GdkSurface>::Share(below)),
      display_(GObjectHandle<GdkDisplay>::Share(gdk_surface_get_display(below))) {
  // The signal keeps this object's address, so the watch must stay at the same place in memory
  // until its destructor disconnects.
  handler_ = g_signal_connect(display_.get(), "xevent", G_CALLBACK(OnXEvent), this);
}

X11StackingWatch::~X11StackingWatch() { g_signal_handler_disconnect(display_.get(), handler_); }

gboolean X11StackingWatch::OnXEvent(GdkDisplay*, gpointer xevent, gpointer self) {
  const auto* event = static_cast<const XEvent*>(xevent);
  auto* watch = static_cast<X11StackingWatch*>(self);
  const Window below = gdk_x11_surface_get_xid(watch->below_.get());
  // Being mapped or restacked can put the lower window on top, so both events call for a raise.
  // ConfigureNotify also comes for moves and resizes, where the raise is merely repeated. The
  // raise itself is reported for the upper window, so it does not set this off again.
  if ((event->type == MapNotify && event->xmap.window == below) ||
      (event->type == ConfigureNotify && event->xconfigure.window == below))
    watch->above_.Raise();
  return FALSE;  // GDK handles the event as usual
}

}  // namespace onebook::platform
