// TBB2, the About box: the book's title, number, author, addresses and free
// text in a small modal window over the main window.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/gobject_handle.h"

namespace onebook::about {

class TBB2 {
 public:
  explicit TBB2(GtkWindow* main_window);
  ~TBB2();
  TBB2(const TBB2&) = delete;
  TBB2& operator=(const TBB2&) = delete;

  // The box's own window.
  GtkWidget* Widget() const { return window_.get(); }

  // Fills the box: window caption, the Close button's caption and the memo's
  // lines, all UTF-8.
  void Fill(const std::string& caption, const std::string& close_caption, const std::vector<std::string>& lines);
  // Shows the box modally; returns when it is closed.
  void ShowModal();
  void Button1Click();

  // The memo's whole text, one line after another.
  std::string MemoText() const;

 private:
  platform::GObjectHandle<GtkWidget> window_;
  platform::GObjectHandle<GtkCssProvider> compact_;
  GMainLoop* modal_loop_ = nullptr;  // runs while ShowModal() waits

 public:
  // The box's parts, held by its window.
  GtkWidget* aboutms;  // the memo, a GtkTextView
  GtkWidget* Button1;
  GtkWidget* Label1;
};

}  // namespace onebook::about
