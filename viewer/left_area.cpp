// The left area: the contents panel and the search panel, one at a time,
// beside the web view. The panels tell the window what the reader chose;
// the window opens pages and decides what shows.
#include "archive/entry_format.h"
#include "platform/gtk_compat.h"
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
  search_panel_hidden_ = platform::Connect(SearchPanelWidget(), "hide", G_CALLBACK(OnSearchPanelHidden), this);

  // Both panels start hidden, and stay out of the window's show_all(): the
  // controls are made ready here and each panel shows when asked for.
  for (GtkWidget* panel : {ContentsPanelWidget(), SearchPanelWidget()}) {
    platform::ShowAll(panel);
    gtk_widget_set_visible(panel, FALSE);
    platform::KeepOutOfShowAll(panel, true);
  }
#if GTK_CHECK_VERSION(4, 0, 0)
  platform::SetMargins(Panel2, 2);
#else
  gtk_container_set_border_width(GTK_CONTAINER(Panel2), 2);
#endif
  platform::BoxAppend(Panel2, ContentsPanelWidget(), true);
  platform::BoxAppend(Panel2, SearchPanelWidget(), true);
}

void TBB1::OnSearchPanelHidden(GtkWidget*, gpointer self) {
  auto* window = static_cast<TBB1*>(self);
  if (window->browser_) window->browser_->HideHits();
}

GtkWidget* TBB1::ContentsPanelWidget() const { return TocPanel.Widget(); }
GtkWidget* TBB1::SearchPanelWidget() const { return SearchPanel.Widget(); }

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
  for (GtkWidget* other : {ContentsPanelWidget(), SearchPanelWidget(), IndexPanelWidget()})
    if (other != nullptr && other != panel) gtk_widget_set_visible(other, FALSE);
  gtk_widget_set_visible(panel, TRUE);
  // The splitter's handle shows with the area it separates.
  gtk_widget_set_visible(Panel2, TRUE);
}

void TBB1::SpeedButton12Click() { ShowInLeftArea(ContentsPanelWidget()); }

void TBB1::SpeedButton6Click() { ShowInLeftArea(SearchPanelWidget()); }

void TBB1::ShowIndexPanel() {
  if (!IndexPanel) {
    IndexPanel = std::make_unique<search::IndexPanel>(search::KeywordList::ForBook(book_, encoding_));
    IndexPanel->OnClose = [this] { SpeedButton10Click(); };
    IndexPanel->OnOpenPage = [this](const std::string& page) { TocPanel.OnOpenPage(page); };
    platform::ShowAll(IndexPanel->Widget());
    platform::KeepOutOfShowAll(IndexPanel->Widget(), true);
    platform::BoxAppend(Panel2, IndexPanel->Widget(), true);
  }
  ShowInLeftArea(IndexPanelWidget());
  gtk_widget_grab_focus(IndexPanel->KeywordEdit);
}

GtkWidget* TBB1::IndexPanelWidget() const { return IndexPanel ? IndexPanel->Widget() : nullptr; }

void TBB1::SpeedButton10Click() {
  gtk_widget_set_visible(Panel2, FALSE);
  for (GtkWidget* panel : {ContentsPanelWidget(), SearchPanelWidget(), IndexPanelWidget()})
    if (panel != nullptr) gtk_widget_set_visible(panel, FALSE);
}

bool TBB1::ContentsPanelShown() const { return TocPanel.Shown(); }

}  // namespace onebook::viewer
