/*
 * Registers a GTK widget type that reports its child's minimum size as its natural size too, and
 * offers functions to create it and to add or remove the child. The GTK version picks one of two
 * builds: on GTK 4 the type measures, allocates and disposes of its child itself, while on GTK 3
 * it derives from GtkBox and only lowers the box's answers. The type is registered when the first
 * frame is made.
 */
#include "viewer/browser_frame.h"

#include "platform/gtk_compat.h"

namespace onebook::viewer {

namespace {

#if GTK_CHECK_VERSION(4, 0, 0)
// GTK 4 measures a box by its layout manager, and keeps a box's orientation
// there, so a box's own measure cannot be replaced: the frame is a plain
// widget that measures its one child and allocates it all of its room.
struct BrowserFrame {
  // Must stay the first member: GObject casts treat a pointer to the frame as a pointer to its
  // parent.
  GtkWidget parent;
};
struct BrowserFrameClass {
  GtkWidgetClass parent_class;
};
GType ParentType() { return GTK_TYPE_WIDGET; }

void Measure(GtkWidget* widget, GtkOrientation orientation, int for_size, int* minimum, int* natural,
             int* minimum_baseline, int* natural_baseline) {
  *minimum = *natural = 0;
  *minimum_baseline = *natural_baseline = -1;
  // The child's natural size is not even asked for: a child with minimum 200 and natural 3000
  // gives 200 for both. Without a child both stay 0.
  if (GtkWidget* child = gtk_widget_get_first_child(widget))
    gtk_widget_measure(child, orientation, for_size, minimum, nullptr, nullptr, nullptr);
  *natural = *minimum;
}

void Allocate(GtkWidget* widget, int width, int height, int baseline) {
  if (GtkWidget* child = gtk_widget_get_first_child(widget)) gtk_widget_allocate(child, width, height, baseline, nullptr);
}

// A plain widget's children are its own to let go of.
void Dispose(GObject* object) {
  while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(object))) gtk_widget_unparent(child);
  // The parent's dispose runs last, once the children are gone.
  G_OBJECT_CLASS(g_type_class_peek(ParentType()))->dispose(object);
}

void ClassInit(gpointer klass, gpointer) {
  G_OBJECT_CLASS(klass)->dispose = Dispose;
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->measure = Measure;
  widget_class->size_allocate = Allocate;
}
#else
struct BrowserFrame {
  GtkBox parent;
};
struct BrowserFrameClass {
  GtkBoxClass parent_class;
};
GType ParentType() { return GTK_TYPE_BOX; }

// The parent's own table, not the widget's: a call through the widget's class would come back to
// the overrides below and recurse without end.
GtkWidgetClass* BoxClass() { return GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_BOX)); }

void Width(GtkWidget* widget, int* minimum, int* natural) {
  BoxClass()->get_preferred_width(widget, minimum, natural);
  *natural = *minimum;
}

void Height(GtkWidget* widget, int* minimum, int* natural) {
  BoxClass()->get_preferred_height(widget, minimum, natural);
  *natural = *minimum;
}

// GTK may ask for one size given the other, so these answers need the same lowering as the plain
// ones.
void WidthForHeight(GtkWidget* widget, int height, int* minimum, int* natural) {
  BoxClass()->get_preferred_width_for_height(widget, height, minimum, natural);
  *natural = *minimum;
}

void HeightForWidth(GtkWidget* widget, int width, int* minimum, int* natural) {
  BoxClass()->get_preferred_height_for_width(widget, width, minimum, natural);
  *natural = *minimum;
}

void ClassInit(gpointer klass, gpointer) {
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->get_preferred_width = Width;
  widget_class->get_preferred_height = Height;
  widget_class->get_preferred_width_for_height = WidthForHeight;
  widget_class->get_preferred_height_for_width = HeightForWidth;
}
#endif

GType FrameType() {
  // Registered once and kept, since GObject refuses a second type of the same name.
  static GType type = g_type_register_static_simple(ParentType(), "OnebookBrowserFrame", sizeof(BrowserFrameClass),
                                                    ClassInit, sizeof(BrowserFrame), nullptr, GTypeFlags(0));
  return type;
}

}  // namespace

GtkWidget* NewBrowserFrame() {
#if GTK_CHECK_VERSION(4, 0, 0)
  return GTK_WIDGET(g_object_new(FrameType(), nullptr));
#else
  return GTK_WIDGET(g_object_new(FrameType(), "orientation", GTK_ORIENTATION_HORIZONTAL, nullptr));
#endif
}

void BrowserFrameSetChild(GtkWidget* frame, GtkWidget* child) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_widget_set_parent(child, frame);
#else
  platform::BoxAppend(frame, child, true);
#endif
}

void BrowserFrameRemoveChild(GtkWidget* frame, GtkWidget* child) {
#if GTK_CHECK_VERSION(4, 0, 0)
  // A child that sits in another parent is left where it is. Unparenting drops the frame's
  // reference, so a caller that wants to keep the child must hold its own.
  if (gtk_widget_get_parent(child) == frame) gtk_widget_unparent(child);
#else
  platform::BoxRemove(frame, child);
#endif
}

}  // namespace onebook::viewer
