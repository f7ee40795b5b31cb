#include "about/about_window.h"

#include "platform/screen_visual.h"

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

void AddCompactStyle(Gtk::Widget& widget, const Glib::RefPtr<Gtk::CssProvider>& style) {
  widget.get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

TBB2::TBB2(Gtk::Window& main_window) {
  compact_->load_from_data(kCompactStyle);
  set_title(" About");
  platform::UseScreenVisual(*this);
  set_transient_for(main_window);
  set_modal(true);
  set_resizable(false);
  set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  set_skip_taskbar_hint(true);

  aboutms.set_editable(false);
  aboutms.set_cursor_visible(false);
  aboutms.set_justification(Gtk::JUSTIFY_CENTER);
  aboutms.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  aboutms.set_can_focus(false);  // the Tab key passes over it
  memo_frame_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  memo_frame_.set_shadow_type(Gtk::SHADOW_NONE);
  memo_frame_.add(aboutms);
  memo_frame_.set_size_request(345, 233);

  Label1.set_text("Created with Morvel eBook Compiler");
  Label1.set_sensitive(false);  // greyed, and deaf to the mouse
  Label1.set_xalign(0);
  Label1.set_size_request(171, 13);

  Button1.set_label("Close");
  Button1.set_size_request(57, 25);
  AddCompactStyle(Button1, compact_);
  AddCompactStyle(aboutms, compact_);
  Button1.signal_clicked().connect([this] { Button1Click(); });

  Bevel1.set_size_request(345, -1);
  Bevel8.set_size_request(345, -1);
  client_.put(Bevel1, 8, 6);
  client_.put(memo_frame_, 8, 8);
  client_.put(Bevel8, 8, 242);
  client_.put(Label1, 13, 254);
  client_.put(Button1, 291, 248);
  client_.set_size_request(kClientWidth, kClientHeight);

  Gtk::Box* content = get_content_area();
  content->set_spacing(0);
  content->set_border_width(0);
  set_border_width(0);
  content->pack_start(client_, Gtk::PACK_EXPAND_WIDGET);
  get_action_area()->hide();
  get_action_area()->set_no_show_all(true);
  client_.show_all();
}

void TBB2::Fill(const std::string& caption, const std::string& close_caption,
                const std::vector<std::string>& lines) {
  Button1.set_label(close_caption);
  set_title(caption);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  aboutms.get_buffer()->set_text(text);
}

void TBB2::ShowModal() {
  Button1.grab_focus();
  run();
  hide();
}

void TBB2::Button1Click() { response(Gtk::RESPONSE_CLOSE); }

std::string TBB2::MemoText() const { return aboutms.get_buffer()->get_text(); }

}  // namespace onebook::about
