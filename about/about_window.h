// TBB2, the About box: the book's title, number, author, addresses and free
// text in a small modal window over the main window.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

namespace onebook::about {

class TBB2 : public Gtk::Dialog {
 public:
  explicit TBB2(Gtk::Window& main_window);

  // Fills the box: window caption, the Close button's caption and the memo's
  // lines, all UTF-8.
  void Fill(const std::string& caption, const std::string& close_caption, const std::vector<std::string>& lines);
  // Shows the box modally; returns when it is closed.
  void ShowModal();
  void Button1Click();

  // The memo's whole text, one line after another.
  std::string MemoText() const;

  Gtk::TextView aboutms;
  Gtk::Button Button1;
  Gtk::Label Label1;

 private:
  Gtk::Fixed client_;
  Gtk::ScrolledWindow memo_frame_;
  Gtk::Separator Bevel1{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Separator Bevel8{Gtk::ORIENTATION_HORIZONTAL};
  Glib::RefPtr<Gtk::CssProvider> compact_ = Gtk::CssProvider::create();
};

}  // namespace onebook::about
