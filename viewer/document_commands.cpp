// The commands the viewer runs on the page shown: print preview, the find
// dialog, and the marks of a search's hits on the page a result opened.
#include "viewer/browser_control.h"

#include <utility>

#include "platform/gtk_compat.h"
#include "platform/screen_visual.h"

namespace onebook::viewer {

namespace {
constexpr int kPreviousResponse = 1;
constexpr int kNextResponse = 2;
}  // namespace

void BrowserControl::ShowFindDialog() {
  if (find_dialog_ == nullptr) {
    find_dialog_ = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(find_dialog_), "Find");
    platform::UseScreenVisual(find_dialog_);
    if (GtkWindow* toplevel = platform::ToplevelOf(widget())) gtk_window_set_transient_for(GTK_WINDOW(find_dialog_), toplevel);
    platform::CentreOnParent(GTK_WINDOW(find_dialog_));
    find_entry_ = gtk_entry_new();
    find_status_ = gtk_label_new("");
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(find_dialog_));
    platform::BoxAppend(content, find_entry_, false);
    platform::BoxAppend(content, find_status_, false);
    gtk_dialog_add_button(GTK_DIALOG(find_dialog_), "Previous", kPreviousResponse);
    gtk_dialog_add_button(GTK_DIALOG(find_dialog_), "Next", kNextResponse);
    gtk_dialog_add_button(GTK_DIALOG(find_dialog_), "Close", GTK_RESPONSE_CLOSE);
    WebKitFindController* finder = webkit_web_view_get_find_controller(view_.get());
    // The dialog and its widgets are this control's, and go with it.
    g_signal_connect(find_entry_, "changed", G_CALLBACK(OnFindChanged), this);
    g_signal_connect(find_entry_, "activate", G_CALLBACK(OnFindActivate), this);
    g_signal_connect(find_dialog_, "response", G_CALLBACK(OnFindResponse), this);
#if !GTK_CHECK_VERSION(4, 0, 0)
    // Closed from its title bar it is hidden, as its Close button does, and
    // kept for the next time.
    g_signal_connect(find_dialog_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
#else
    gtk_window_set_hide_on_close(GTK_WINDOW(find_dialog_), TRUE);
#endif
    found_text_ = platform::Connect(finder, "found-text", G_CALLBACK(OnFoundText), this);
    failed_to_find_text_ = platform::Connect(finder, "failed-to-find-text", G_CALLBACK(OnFailedToFindText), this);
    platform::ShowAll(find_dialog_);
  }
  // On a page opened from a search result, the dialog goes on with that
  // search: Next and Previous step through its hits.
  if (hits_state_ == HitsState::kShown && FindText() != hits_text_)
    platform::SetEntryText(find_entry_, hits_text_);
  gtk_window_present(GTK_WINDOW(find_dialog_));
}

std::string BrowserControl::FindText() const { return platform::EntryText(find_entry_); }

void BrowserControl::OnFindChanged(GtkEditable*, gpointer self) {
  auto* control = static_cast<BrowserControl*>(self);
  webkit_find_controller_search(webkit_web_view_get_find_controller(control->view_.get()), control->FindText().c_str(),
                                WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND, G_MAXUINT);
}

void BrowserControl::OnFindActivate(GtkEntry*, gpointer self) {
  webkit_find_controller_search_next(
      webkit_web_view_get_find_controller(static_cast<BrowserControl*>(self)->view_.get()));
}

void BrowserControl::OnFoundText(WebKitFindController*, guint count, gpointer self) {
  gtk_label_set_text(GTK_LABEL(static_cast<BrowserControl*>(self)->find_status_),
                     (std::to_string(count) + " found").c_str());
}

void BrowserControl::OnFailedToFindText(WebKitFindController*, gpointer self) {
  gtk_label_set_text(GTK_LABEL(static_cast<BrowserControl*>(self)->find_status_), "Not found");
}

void BrowserControl::OnFindResponse(GtkDialog*, int response, gpointer self) {
  auto* control = static_cast<BrowserControl*>(self);
  WebKitFindController* finder = webkit_web_view_get_find_controller(control->view_.get());
  if (response == kPreviousResponse) webkit_find_controller_search_previous(finder);
  if (response == kNextResponse) webkit_find_controller_search_next(finder);
  if (response == GTK_RESPONSE_CLOSE || response == GTK_RESPONSE_DELETE_EVENT) {
    // The hits of the search a result was opened from stay marked,
    // unless the dialog went looking for something else.
    const std::string looked_for = control->FindText();
    if (control->hits_state_ != HitsState::kShown || !(looked_for.empty() || looked_for == control->hits_text_)) {
      control->HideHits();
      webkit_find_controller_search_finish(finder);
    }
    gtk_widget_set_visible(control->find_dialog_, FALSE);
  }
}

bool BrowserControl::CloseFindDialog() {
  if (find_dialog_ == nullptr || !gtk_widget_get_visible(find_dialog_)) return false;
  gtk_dialog_response(GTK_DIALOG(find_dialog_), GTK_RESPONSE_CLOSE);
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
  DestroyPreviewWindow();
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
  preview_finished_.reset();
  preview_operation_ =
      platform::GObjectHandle<WebKitPrintOperation>::Adopt(webkit_print_operation_new(view_.get()));
  webkit_print_operation_set_print_settings(preview_operation_.get(), settings.get());
  preview_finished_ = platform::Connect(preview_operation_.get(), "finished", G_CALLBACK(OnPreviewFinished), this);
  webkit_print_operation_print(preview_operation_.get());
}

void BrowserControl::OnPreviewFinished(WebKitPrintOperation*, gpointer self) {
  static_cast<BrowserControl*>(self)->ShowPreviewWindow();
}

std::string BrowserControl::PreviewPdfPath() const { return preview_folder_->path() + "/preview.pdf"; }

// Shows the printed PDF in a window of its own, with a button that prints
// the page for real. The PDF is removed when the window closes.
void BrowserControl::ShowPreviewWindow() {
  if (!preview_folder_) return;
  DestroyPreviewWindow();
  preview_window_ = platform::NewWindow();
  GtkWindow* window = GTK_WINDOW(preview_window_);
  gtk_window_set_title(window, "Print preview");
  gtk_window_set_default_size(window, 800, 900);
  if (GtkWindow* toplevel = platform::ToplevelOf(widget())) gtk_window_set_transient_for(window, toplevel);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* print = gtk_button_new_with_label("Print…");
  g_signal_connect(print, "clicked", G_CALLBACK(OnPrintClicked), this);
  GtkWidget* pdf_view = webkit_web_view_new();
  gchar* pdf_uri = g_filename_to_uri(PreviewPdfPath().c_str(), nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(pdf_view), pdf_uri);
  g_free(pdf_uri);
  platform::BoxAppend(box, print, false);
  platform::BoxAppend(box, pdf_view, true);
  platform::WindowSetChild(preview_window_, box);
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_window_set_hide_on_close(window, TRUE);
#else
  g_signal_connect(preview_window_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
#endif
  preview_hidden_ = platform::Connect(preview_window_, "hide", G_CALLBACK(OnPreviewHidden), this);
  platform::ShowAll(preview_window_);
}

void BrowserControl::OnPrintClicked(GtkButton*, gpointer self) {
  auto* control = static_cast<BrowserControl*>(self);
  auto dialog = platform::GObjectHandle<WebKitPrintOperation>::Adopt(webkit_print_operation_new(control->view_.get()));
  webkit_print_operation_run_dialog(dialog.get(), GTK_WINDOW(control->preview_window_));
}

void BrowserControl::OnPreviewHidden(GtkWidget*, gpointer self) { static_cast<BrowserControl*>(self)->preview_folder_.reset(); }

void BrowserControl::DestroyPreviewWindow() {
  preview_hidden_.reset();
  if (preview_window_ != nullptr) platform::DestroyWindow(std::exchange(preview_window_, nullptr));
}

}  // namespace onebook::viewer
