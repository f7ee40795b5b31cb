// SearchPanel, the search panel of the main window's left area: a search
// of the page shown (the web view's find dialog, which the window runs) and
// of every page of the book, whose results are listed by page title and
// open on a click. The panel tells its window what the reader asked for;
// the window decides where it stands and when it shows.
#pragma once

#include <gtkmm.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "search/page_search.h"
#include "settings/text_encoding.h"

namespace onebook::archive {
class BookImage;
}

namespace onebook::search {

class SearchPanel : public Gtk::Box {
 public:
  static constexpr std::size_t kTextCount = 5;

  // `book` must outlive the panel.
  explicit SearchPanel(const archive::BookImage& book);

  // What the panel tells its window.
  std::function<void()> OnClose;                                // the "X" button
  std::function<void()> OnFindInPage;                           // Button2
  // A result clicked, with the query that found it (UTF-8, trimmed).
  std::function<void(const std::string& entry_name, const std::string& query)> OnOpenResult;
  std::function<void(const std::string& message)> OnError;      // a search that failed

  // How the book's texts become UTF-8, and what the pages' code page is.
  void SetEncoding(const settings::BookTextEncoding& encoding) { encoding_ = encoding; }
  // Captions, already as UTF-8: the settings' search texts 1..5 (Label4,
  // Button2, Label1, Label2, and the close button's tooltip) and the
  // toolbar's Search caption for Button1.
  void SetCaptions(const std::array<std::string, kTextCount>& texts, const std::string& search_caption);

  // The handlers.
  void Button1Click();            // searches all pages for Edit1's text
  void Button2Click();            // the find dialog for the page shown
  void Edit1KeyPress(char& key);  // Enter ("\r") searches; the key becomes 0
  void SearchTreeClick();         // opens the selected result

  // Removes every result: the list's rows and ResultNames together.
  void ClearResults();
  // Adds one result at the end: `caption` (UTF-8) in the list, `name` (the
  // entry's name) in ResultNames, so row i always belongs to name i.
  void AppendResult(const std::string& caption, const std::string& name);
  // The tooltip of result `row`, as markup: its caption, and the words
  // around the first hit on its page with the hit marked. Made when first
  // asked for; empty for a row that does not exist.
  Glib::ustring ResultTooltip(int row);
  std::size_t ResultCount() const { return ResultNames.size(); }
  // The selected row's number, or -1 when no row is selected.
  int SelectedIndex();

  Gtk::Box title_row{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label SearchLabel;
  Gtk::Button SpeedButton10;  // "X": hides the left area
  Gtk::Separator Bevel3;
  Gtk::Label Label4;
  Gtk::Button Button2;  // search this page
  Gtk::Separator Bevel1;
  Gtk::Label Label1;
  Gtk::Entry Edit1;  // the query
  Gtk::Button Button1;  // search all pages
  Gtk::Separator Bevel2;
  Gtk::Label Label2;
  Gtk::ScrolledWindow results_scroller;
  Gtk::TreeView SearchTree;
  Gtk::Box Panel4{Gtk::ORIENTATION_HORIZONTAL};  // the status strip
  Gtk::Label Label3;  // the status text

  // The entry names of the results, in the list's order.
  std::vector<std::string> ResultNames;

 private:
  void ConnectHandlers();

  bool OnResultTooltip(int x, int y, bool keyboard_tooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip);

  struct ResultColumns : Gtk::TreeModelColumnRecord {
    ResultColumns() {
      add(caption);
      add(tooltip);
    }
    Gtk::TreeModelColumn<Glib::ustring> caption;
    Gtk::TreeModelColumn<Glib::ustring> tooltip;  // markup; empty until first shown
  };
  ResultColumns columns_;
  Glib::RefPtr<Gtk::ListStore> results_;

  const archive::BookImage& book_;
  settings::BookTextEncoding encoding_;
  bool search_running_ = false;  // an all-pages search is under way
  std::string results_query_;    // the query, as typed and trimmed, that found the results listed
  // What one search of all pages learns, kept for the next (bounded).
  PageSearchCache search_cache_;
};

}  // namespace onebook::search
