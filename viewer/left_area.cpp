// The left area: the contents panel and the search panel, one at a time,
// beside the web view. The panels tell the window what the reader chose;
// the window opens pages and decides what shows.
#include "archive/entry_format.h"
#include "text/ascii.h"
#include "viewer/main_window.h"

namespace onebook::viewer {

void TBB1::BuildLeftArea() {
  TocPanel.OnClose = [this] { SpeedButton10Click(); };
  TocPanel.OnOpenPage = [this](const std::string& page) {
    CurrentPage = page;
    WebBrowser1().Navigate(BaseLocation + std::string(text::TrimControlAndBlank(page)));
  };
  TocPanel.FirstPageLoaded = [this] { return FirstPageLoaded; };
  // Captions are in the book's code page, like its other texts.
  TocPanel.TOCtree.CaptionToDisplay = [this](std::string_view caption) { return encoding_.ToDisplay(caption); };

  SearchPanel.OnClose = [this] { SpeedButton10Click(); };
  SearchPanel.OnFindInPage = [this] { WebBrowser1().ExecDocumentCommand(CommandGroup::kBrowser, kFindCommand); };
  // The page opened from a result shows where the query stands on it.
  SearchPanel.OnOpenResult = [this](const std::string& name, const std::string& query) {
    WebBrowser1().NavigateShowingHits(BaseLocation + name, query);
  };
  SearchPanel.OnError = [this](const std::string& message) { ShowMessage(message); };
  // The hits' marks last while the search panel shows. The web view goes
  // before the panels when the window is destroyed.
  Glib::wrap(SearchPanel.Widget())->signal_hide().connect([this] {
    if (browser_) browser_->HideHits();
  });

  // Both panels start hidden, and stay out of the window's show_all(): the
  // controls are made ready here and each panel shows when asked for.
  for (Gtk::Widget* panel : {Glib::wrap(TocPanel.Widget()), Glib::wrap(SearchPanel.Widget())}) {
    panel->show_all();
    panel->hide();
    panel->set_no_show_all(true);
  }
  Panel2.set_border_width(2);
  Panel2.pack_start(*Glib::wrap(TocPanel.Widget()), Gtk::PACK_EXPAND_WIDGET);
  Panel2.pack_start(*Glib::wrap(SearchPanel.Widget()), Gtk::PACK_EXPAND_WIDGET);
}

void TBB1::SetSearchCaptions() {
  SearchPanel.SetEncoding(encoding_);
  std::array<std::string, search::SearchPanel::kTextCount> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = encoding_.ToDisplay(settings_.search_texts[i]);
  SearchPanel.SetCaptions(texts, encoding_.ToDisplay(settings_.button_captions[5]));
}

void TBB1::extract_olista() {
  // A contents entry past its limit loads as an empty one.
  std::optional<std::string> bytes = contents::ReadContentsEntry(book_);
  contents::ContentsStream stream(bytes ? std::string_view(*bytes) : std::string_view());
  TocPanel.TOCtree.LoadFromStream(&stream);
  // The nodes up to the limit are there to read; the reader learns that
  // the rest is not.
  if (!bytes || TocPanel.TOCtree.Items().too_large()) ShowMessage(contents::ContentsTooLargeMessage());
}

void TBB1::ShowInLeftArea(GtkWidget* panel) {
  GtkWidget* other = panel == TocPanel.Widget() ? SearchPanel.Widget() : TocPanel.Widget();
  gtk_widget_show(panel);
  gtk_widget_hide(other);
  // The splitter's handle shows with the area it separates.
  Panel2.show();
}

void TBB1::SpeedButton12Click() { ShowInLeftArea(TocPanel.Widget()); }

void TBB1::SpeedButton6Click() { ShowInLeftArea(SearchPanel.Widget()); }

void TBB1::SpeedButton10Click() {
  Panel2.hide();
  gtk_widget_hide(TocPanel.Widget());
  gtk_widget_hide(SearchPanel.Widget());
}

bool TBB1::ContentsPanelShown() const { return TocPanel.Shown(); }

}  // namespace onebook::viewer
