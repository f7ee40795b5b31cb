// The commands the viewer runs on the page shown: print preview, the find
// dialog, and the marks of a search's hits on the page a result opened.
#include "viewer/browser_control.h"

#include "platform/screen_visual.h"

namespace onebook::viewer {

void BrowserControl::ShowFindDialog() {
  if (!find_dialog_) {
    Gtk::Window* toplevel = dynamic_cast<Gtk::Window*>(widget_->get_toplevel());
    find_dialog_ = std::make_unique<Gtk::Dialog>("Find", false);
    platform::UseScreenVisual(*find_dialog_);
    if (toplevel != nullptr) find_dialog_->set_transient_for(*toplevel);
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    auto* status = Gtk::make_managed<Gtk::Label>();
    find_entry_ = entry;
    find_status_ = status;
    find_dialog_->get_content_area()->pack_start(*entry, Gtk::PACK_SHRINK);
    find_dialog_->get_content_area()->pack_start(*status, Gtk::PACK_SHRINK);
    find_dialog_->add_button("Previous", 1);
    find_dialog_->add_button("Next", 2);
    find_dialog_->add_button("Close", Gtk::RESPONSE_CLOSE);
    WebKitFindController* finder = webkit_web_view_get_find_controller(view_.get());
    entry->signal_changed().connect([finder, entry] {
      webkit_find_controller_search(
          finder, entry->get_text().c_str(),
          WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND, G_MAXUINT);
    });
    entry->signal_activate().connect([finder] { webkit_find_controller_search_next(finder); });
    g_signal_connect(finder, "found-text", G_CALLBACK(+[](WebKitFindController*, guint count, gpointer label) {
                       static_cast<Gtk::Label*>(label)->set_text(std::to_string(count) + " found");
                     }), status);
    g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(+[](WebKitFindController*, gpointer label) {
                       static_cast<Gtk::Label*>(label)->set_text("Not found");
                     }), status);
    find_dialog_->signal_response().connect([this, finder](int response) {
      if (response == 1) webkit_find_controller_search_previous(finder);
      if (response == 2) webkit_find_controller_search_next(finder);
      if (response == Gtk::RESPONSE_CLOSE || response == Gtk::RESPONSE_DELETE_EVENT) {
        // The hits of the search a result was opened from stay marked,
        // unless the dialog went looking for something else.
        const std::string looked_for = find_entry_->get_text();
        if (hits_state_ != HitsState::kShown || !(looked_for.empty() || looked_for == hits_text_)) {
          HideHits();
          webkit_find_controller_search_finish(finder);
        }
        find_dialog_->hide();
      }
    });
    find_dialog_->show_all();
  }
  // On a page opened from a search result, the dialog goes on with that
  // search: Next and Previous step through its hits.
  if (hits_state_ == HitsState::kShown && find_entry_->get_text() != hits_text_) find_entry_->set_text(hits_text_);
  find_dialog_->present();
}

bool BrowserControl::CloseFindDialog() {
  if (!find_dialog_ || !find_dialog_->get_visible()) return false;
  find_dialog_->response(Gtk::RESPONSE_CLOSE);
  return true;
}

void BrowserControl::NavigateShowingHits(const std::string& address, const std::string& text) {
  HideHits();
  hits_text_ = text;
  hits_state_ = HitsState::kAwaitingLoad;
  Navigate(address);
}

void BrowserControl::HideHits() {
  if (hits_state_ == HitsState::kShown)
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view_.get()));
  hits_state_ = HitsState::kNone;
  hits_text_.clear();
}

void BrowserControl::OnMainLoadStarted() {
  // The first load after the result was asked for is the result's page;
  // any later one is another page, opened some other way.
  if (hits_state_ == HitsState::kAwaitingLoad)
    hits_state_ = HitsState::kLoading;
  else
    HideHits();
}

void BrowserControl::OnMainLoadFinished() {
  if (hits_state_ != HitsState::kLoading) return;
  hits_state_ = HitsState::kShown;
  // A search marks every match and selects the first, which scrolls it
  // into view.
  webkit_find_controller_search(webkit_web_view_get_find_controller(view_.get()), hits_text_.c_str(),
                                WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND, G_MAXUINT);
}

void BrowserControl::ShowPrintPreview() {
  preview_window_.reset();
  preview_folder_.reset();
  try {
    preview_folder_ = std::make_unique<platform::PrivateFolder>("onebook-preview-");
  } catch (const platform::FileError&) {
    return;  // no place for the preview: the command does not happen
  }
  const std::string pdf = PreviewPdfPath();

  auto settings = platform::GObjectHandle<GtkPrintSettings>::Adopt(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gchar* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  preview_operation_ =
      platform::GObjectHandle<WebKitPrintOperation>::Adopt(webkit_print_operation_new(view_.get()));
  webkit_print_operation_set_print_settings(preview_operation_.get(), settings.get());
  g_signal_connect(preview_operation_.get(), "finished",
                   G_CALLBACK(+[](WebKitPrintOperation*, gpointer self) {
                     static_cast<BrowserControl*>(self)->ShowPreviewWindow();
                   }),
                   this);
  webkit_print_operation_print(preview_operation_.get());
}

std::string BrowserControl::PreviewPdfPath() const { return preview_folder_->path() + "/preview.pdf"; }

// Shows the printed PDF in a window of its own, with a button that prints
// the page for real. The PDF is removed when the window closes.
void BrowserControl::ShowPreviewWindow() {
  if (!preview_folder_) return;
  preview_window_ = std::make_unique<Gtk::Window>();
  Gtk::Window& window = *preview_window_;
  window.set_title("Print preview");
  window.set_default_size(800, 900);
  if (auto* toplevel = dynamic_cast<Gtk::Window*>(widget_->get_toplevel())) window.set_transient_for(*toplevel);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* print = Gtk::make_managed<Gtk::Button>("Print…");
  print->signal_clicked().connect([this] {
    auto dialog = platform::GObjectHandle<WebKitPrintOperation>::Adopt(webkit_print_operation_new(view_.get()));
    webkit_print_operation_run_dialog(dialog.get(), preview_window_->gobj());
  });
  GtkWidget* pdf_view = webkit_web_view_new();
  gchar* pdf_uri = g_filename_to_uri(PreviewPdfPath().c_str(), nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(pdf_view), pdf_uri);
  g_free(pdf_uri);
  box->pack_start(*print, Gtk::PACK_SHRINK);
  box->pack_start(*Gtk::manage(Glib::wrap(pdf_view)), Gtk::PACK_EXPAND_WIDGET);
  window.add(*box);
  window.signal_hide().connect([this] { preview_folder_.reset(); });
  window.show_all();
}

}  // namespace onebook::viewer
