#include "about/about_window.h"

#include "platform/gtk_compat.h"

#if !GTK_CHECK_VERSION(4, 0, 0)
#include "platform/screen_visual.h"
#endif

namespace onebook::about {

namespace {

// The box's client area and the places of its parts, in pixels.
constexpr int kClientWidth = 361;
constexpr int kClientHeight = 277;

// Themes give buttons and labels more padding than a 25-pixel button has
// room for; the box keeps its designed proportions.
constexpr const char* kCompactStyle =
    "button { min-height: 0; min-width: 0; padding: 0 4px; }"
    "textview text { color: @theme_text_color; }";

void AddStyle(GtkWidget* widget, GtkCssProvider* style) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

TBB2& Box(gpointer box) { return *static_cast<TBB2*>(box); }

// A dialog's place in the window list and on the screen: over its parent,
// out of the task bar (GTK 4 leaves the task bar to the window manager).
void MakeDialogWindow(GtkWindow* window) {
#if !GTK_CHECK_VERSION(4, 0, 0)
  platform::UseScreenVisual(GTK_WIDGET(window));
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);  // GDK 4 says so for a window with a parent
  gtk_window_set_skip_taskbar_hint(window, TRUE);
#endif
  platform::CentreOnParent(window);
}

// The window's close button hides the box, as its Close button does.
void HideOnClose(GtkWidget* window, gpointer box) {
#if GTK_CHECK_VERSION(4, 0, 0)
  g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                     Box(data).Button1Click();
                     return TRUE;
                   }),
                   box);
#else
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     Box(data).Button1Click();
                     return TRUE;
                   }),
                   box);
#endif
}

// Shows `window` and gives it the keyboard. On X, GTK 3 asks for the focus
// as of the reader's last input, which the server refuses once the focus
// has moved since (a window the program focused itself, a window closed):
// the box asks for it as of now.
void TakeKeyboard(GtkWindow* window) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_window_present(window);
#else
  gtk_widget_show(GTK_WIDGET(window));
  gdk_window_show(gtk_widget_get_window(GTK_WIDGET(window)));
  gdk_window_focus(gtk_widget_get_window(GTK_WIDGET(window)), GDK_CURRENT_TIME);
#endif
}

void DestroyWindow(GtkWidget* window) {
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_window_destroy(GTK_WINDOW(window));
#else
  gtk_widget_destroy(window);
#endif
}

}  // namespace

TBB2::TBB2(GtkWindow* main_window)
#if GTK_CHECK_VERSION(4, 0, 0)
    : window_(platform::GObjectHandle<GtkWidget>::Share(gtk_window_new())),
#else
    : window_(platform::GObjectHandle<GtkWidget>::Share(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
#endif
      compact_(platform::NewStyle(kCompactStyle)),
      aboutms(gtk_text_view_new()),
      Button1(gtk_button_new_with_label("Close")),
      Label1(gtk_label_new("Created with Morvel eBook Compiler")) {
  GtkWindow* window = GTK_WINDOW(Widget());
  gtk_window_set_title(window, " About");
  MakeDialogWindow(window);
  gtk_window_set_transient_for(window, main_window);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  HideOnClose(Widget(), this);
  g_signal_connect(Widget(), "hide", G_CALLBACK(+[](GtkWidget*, gpointer box) {
                     if (Box(box).modal_loop_ != nullptr) g_main_loop_quit(Box(box).modal_loop_);
                   }),
                   this);

  GtkTextView* memo = GTK_TEXT_VIEW(aboutms);
  gtk_text_view_set_editable(memo, FALSE);
  gtk_text_view_set_cursor_visible(memo, FALSE);
  gtk_text_view_set_justification(memo, GTK_JUSTIFY_CENTER);
  gtk_text_view_set_wrap_mode(memo, GTK_WRAP_WORD_CHAR);
  gtk_widget_set_can_focus(aboutms, FALSE);  // the Tab key passes over it
  GtkWidget* memo_frame = platform::NewScrolledWindow(aboutms, false);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(memo_frame), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
  gtk_widget_set_size_request(memo_frame, 345, 233);

  gtk_widget_set_sensitive(Label1, FALSE);  // greyed, and deaf to the mouse
  gtk_label_set_xalign(GTK_LABEL(Label1), 0);
  gtk_widget_set_size_request(Label1, 171, 13);

  gtk_widget_set_size_request(Button1, 57, 25);
  AddStyle(Button1, compact_.get());
  AddStyle(aboutms, compact_.get());
  g_signal_connect(Button1, "clicked", G_CALLBACK(+[](GtkButton*, gpointer box) { Box(box).Button1Click(); }), this);

  GtkWidget* bevel1 = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
  GtkWidget* bevel8 = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_widget_set_size_request(bevel1, 345, -1);
  gtk_widget_set_size_request(bevel8, 345, -1);
  GtkWidget* client = gtk_fixed_new();
  GtkFixed* places = GTK_FIXED(client);
  gtk_fixed_put(places, bevel1, 8, 6);
  gtk_fixed_put(places, memo_frame, 8, 8);
  gtk_fixed_put(places, bevel8, 8, 242);
  gtk_fixed_put(places, Label1, 13, 254);
  gtk_fixed_put(places, Button1, 291, 248);
  gtk_widget_set_size_request(client, kClientWidth, kClientHeight);
  platform::WindowSetChild(Widget(), client);
#if !GTK_CHECK_VERSION(4, 0, 0)
  gtk_widget_show_all(client);
#endif
}

TBB2::~TBB2() {
  g_signal_handlers_disconnect_by_data(Widget(), this);
  g_signal_handlers_disconnect_by_data(Button1, this);
  DestroyWindow(Widget());
}

void TBB2::Fill(const std::string& caption, const std::string& close_caption,
                const std::vector<std::string>& lines) {
  gtk_button_set_label(GTK_BUTTON(Button1), close_caption.c_str());
  gtk_window_set_title(GTK_WINDOW(Widget()), caption.c_str());
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(aboutms)), text.c_str(),
                           static_cast<int>(text.size()));
}

void TBB2::ShowModal() {
  if (modal_loop_ != nullptr) return;  // shown already
  TakeKeyboard(GTK_WINDOW(Widget()));
  gtk_widget_grab_focus(Button1);
  // Closing the box hides it, which ends the loop.
  modal_loop_ = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(modal_loop_);
  g_main_loop_unref(modal_loop_);
  modal_loop_ = nullptr;
}

void TBB2::Button1Click() { gtk_widget_set_visible(Widget(), FALSE); }

std::string TBB2::MemoText() const {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(aboutms));
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result(text);
  g_free(text);
  return result;
}

}  // namespace onebook::about
