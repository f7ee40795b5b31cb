// SearchPanel, the search panel of the main window's left area: a search
// of the page shown (the web view's find dialog, which the window runs) and
// of every page of the book, whose results are listed by page title (pages
// whose title holds the query first) with the words around their first
// hit, follow the typing, and open on a click. The panel tells its window what the reader asked for;
// the window decides where it stands and when it shows.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gobject_handle.h"
#include "search/page_search.h"
#include "settings/text_encoding.h"

namespace onebook::archive {
class BookImage;
}

namespace onebook::search {

class SearchPanel {
 public:
  static constexpr std::size_t kTextCount = 5;

  // `book` must outlive the panel.
  explicit SearchPanel(const archive::BookImage& book);
  ~SearchPanel();
  SearchPanel(const SearchPanel&) = delete;
  SearchPanel& operator=(const SearchPanel&) = delete;

  // The panel's box, for the window to place.
  GtkWidget* Widget() const { return box_.get(); }

  // What the panel tells its window.
  std::function<void()> OnClose;                                // the "X" button
  std::function<void()> OnFindInPage;                           // Button2
  // A result clicked, with the query that found it (UTF-8, trimmed).
  std::function<void(const std::string& entry_name, const std::string& query)> OnOpenResult;
  std::function<void(const std::string& message)> OnError;      // a search that failed

  // How the book's titles and pages become UTF-8.
  void SetEncoding(const settings::BookTextEncoding& encoding) { encoding_ = encoding; }
  // Captions, already as UTF-8: the settings' search texts 1..5 (Label4,
  // Button2, Label1, Label2, and the close button's tooltip) and the
  // toolbar's Search caption for Button1.
  void SetCaptions(const std::array<std::string, kTextCount>& texts, const std::string& search_caption);

  // The handlers.
  void Button1Click();            // searches all pages for Edit1's text; one running gives way to it
  void Edit1Change();             // the query typed: searched once typing pauses
  void Button2Click();            // the find dialog for the page shown
  void Edit1KeyPress(char& key);  // Enter ("\r") searches; the key becomes 0
  void SearchTreeClick();         // opens the selected result

  // Removes every result: the list's rows and ResultNames together.
  void ClearResults();
  // Adds one result where RankedPosition puts it: `caption` (UTF-8) in the
  // list, with `snippet` (the words around its first hit) under it, and
  // `name` (the entry's name) in ResultNames, so row i always belongs to
  // name i.
  void AppendResult(const std::string& caption, const std::string& name, bool title_hit = false,
                    const HitContext& snippet = {});
  // The tooltip of result `row`, as markup: its caption, and the words
  // around the first hit on its page with the hit marked. Made when first
  // asked for; empty for a row that does not exist.
  std::string ResultTooltip(int row);
  std::size_t ResultCount() const { return ResultNames.size(); }
  // The selected row's number, or -1 when no row is selected.
  int SelectedIndex() const;

  // The result list's columns.
  enum ResultColumn : int { kCaptionColumn, kTooltipColumn, kSnippetColumn, kColumnCount };

  // How long typing pauses before the typed query is searched.
  static constexpr guint kTypingPauseMs = 250;

 private:
  platform::GObjectHandle<GtkWidget> box_;

 public:
  // The panel's parts, held by its box, top to bottom.
  GtkWidget* title_row;
  GtkWidget* SearchLabel;
  GtkWidget* SpeedButton10;  // "X": hides the left area
  GtkWidget* Bevel3;
  GtkWidget* Label4;
  GtkWidget* Button2;  // search this page
  GtkWidget* Bevel1;
  GtkWidget* Label1;
  GtkWidget* Edit1;  // the query
  GtkWidget* Button1;  // search all pages
  GtkWidget* Bevel2;
  GtkWidget* Label2;
  GtkWidget* SearchTree;  // the results, a GtkTreeView
  GtkWidget* results_scroller;
  GtkWidget* Panel4;  // the status strip
  GtkWidget* Label3;  // the status text

  // The entry names of the results, in the list's order.
  std::vector<std::string> ResultNames;

 private:
  void ConnectHandlers();
  // The click's selection is settled once the list has handled the click.
  void OpenClickedResultWhenIdle();
  // While the panel shows and no search runs, the pages not yet learnt are
  // read into the cache a slice at a time, so that the first keystrokes
  // find every page's text ready instead of inflating the book.
  void StartLearningPages();
  static gboolean LearnPagesWhileIdle(gpointer panel);
  // One search of all pages for the query as typed; false when a newer
  // query superseded it before it was done.
  bool SearchOnce(const std::string& typed, GtkWindow* window, std::optional<std::string>& failure);

  static gboolean OnResultTooltip(GtkWidget* tree, gint x, gint y, gboolean keyboard_tooltip, GtkTooltip* tooltip,
                                  gpointer panel);

  platform::GObjectHandle<GtkListStore> results_;  // captions, and tooltips (markup; empty until first shown)

  const archive::BookImage& book_;
  settings::BookTextEncoding encoding_;
  bool search_running_ = false;  // an all-pages search is under way
  bool superseded_ = false;      // a newer query came while it ran: it gives way
  bool search_again_ = false;    // ... and that query is to be searched as soon as it has
  size_t title_hits_ = 0;        // results listed whose title holds the query
  guint typing_source_ = 0;      // the pause after a keystroke
  guint learning_source_ = 0;    // the idle reading of pages into the cache
  bool pages_learnt_ = false;    // ... done: every page is in the cache
  std::string results_query_;    // the query, as typed and trimmed, that found the results listed
  guint click_source_ = 0;       // the idle call that opens a clicked result
  gpointer click_emitter_ = nullptr;  // what tells of clicks on the results
  // What one search of all pages learns, kept for the next (bounded).
  PageSearchCache search_cache_;
};

}  // namespace onebook::search
