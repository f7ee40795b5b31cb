#include "viewer/browser_frame.h"

namespace onebook::viewer {

namespace {

struct BrowserFrame {
  GtkBox parent;
};
struct BrowserFrameClass {
  GtkBoxClass parent_class;
};

#if GTK_CHECK_VERSION(4, 0, 0)
// GTK 4 measures a box by its layout manager, which a frame's own measure
// would not replace: the frame is a widget of its own that measures its
// one child and allocates it all of its room.
void Measure(GtkWidget* widget, GtkOrientation orientation, int for_size, int* minimum, int* natural,
             int* minimum_baseline, int* natural_baseline) {
  *minimum = *natural = 0;
  *minimum_baseline = *natural_baseline = -1;
  if (GtkWidget* child = gtk_widget_get_first_child(widget))
    gtk_widget_measure(child, orientation, for_size, minimum, nullptr, nullptr, nullptr);
  *natural = *minimum;
}

void Allocate(GtkWidget* widget, int width, int height, int baseline) {
  if (GtkWidget* child = gtk_widget_get_first_child(widget)) gtk_widget_allocate(child, width, height, baseline, nullptr);
}

void ClassInit(gpointer klass, gpointer) {
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->measure = Measure;
  widget_class->size_allocate = Allocate;
}

// The box's class gives each box a layout manager, which GTK would ask in
// place of the functions above; a class cannot take it back, an instance can.
void InstanceInit(GTypeInstance* instance, gpointer) { gtk_widget_set_layout_manager(GTK_WIDGET(instance), nullptr); }
#else
GtkWidgetClass* BoxClass() { return GTK_WIDGET_CLASS(g_type_class_peek(GTK_TYPE_BOX)); }

void Width(GtkWidget* widget, int* minimum, int* natural) {
  BoxClass()->get_preferred_width(widget, minimum, natural);
  *natural = *minimum;
}

void Height(GtkWidget* widget, int* minimum, int* natural) {
  BoxClass()->get_preferred_height(widget, minimum, natural);
  *natural = *minimum;
}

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

void InstanceInit(GTypeInstance*, gpointer) {}
#endif

GType FrameType() {
  static GType type = g_type_register_static_simple(GTK_TYPE_BOX, "OnebookBrowserFrame", sizeof(BrowserFrameClass),
                                                    ClassInit, sizeof(BrowserFrame), InstanceInit, GTypeFlags(0));
  return type;
}

}  // namespace

GtkWidget* NewBrowserFrame() {
  return GTK_WIDGET(g_object_new(FrameType(), "orientation", GTK_ORIENTATION_HORIZONTAL, nullptr));
}

}  // namespace onebook::viewer
