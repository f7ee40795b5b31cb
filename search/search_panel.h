// The search panel of the main window's left area: a search of the page
// shown (the web view's find dialog) and of every page of the book, whose
// results are listed by page title and open on a click.
//
// This class is only the panel's controls and its results list; what they
// do is the main window's (TBB1's search handlers, in search_panel.cpp).
#pragma once

#include <gtkmm.h>

#include <array>
#include <string>
#include <vector>

namespace onebook::search {

class SearchPanelBox : public Gtk::Box {
 public:
  static constexpr std::size_t kTextCount = 5;

  SearchPanelBox();

  // Captions, already as UTF-8: the settings' search texts 1..5 (Label4,
  // Button2, Label1, Label2, and the close button's tooltip) and the
  // toolbar's Search caption for Button1.
  void SetCaptions(const std::array<std::string, kTextCount>& texts, const std::string& search_caption);

  // Removes every result: the list's rows and ResultNames together.
  void ClearResults();
  // Adds one result at the end: `caption` (UTF-8) in the list, `name` (the
  // entry's name) in ResultNames, so row i always belongs to name i.
  void AppendResult(const std::string& caption, const std::string& name);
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
  struct ResultColumns : Gtk::TreeModelColumnRecord {
    ResultColumns() { add(caption); }
    Gtk::TreeModelColumn<Glib::ustring> caption;
  };
  ResultColumns columns_;
  Glib::RefPtr<Gtk::ListStore> results_;
};

}  // namespace onebook::search
