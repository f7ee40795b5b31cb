// The search panel and its handlers.
#include "search/search_panel.h"

#include <optional>

#include "archive/book_image.h"
#include "archive/zlib_codec.h"
#include "search/hit_context.h"
#include "text/ascii.h"
#include "text/character_references.h"

namespace onebook::search {
namespace {

void SetBoldCaption(Gtk::Button& button, const std::string& caption) {
  button.set_label(caption);
  if (auto* label = dynamic_cast<Gtk::Label*>(button.get_child()))
    label->set_markup("<b>" + Glib::Markup::escape_text(caption) + "</b>");
}

constexpr const char* kSearchAllPages = "Search all pages";

// Window events handled between two entries of a search: enough to keep
// the window painting and answering, bounded so that a source that is
// always ready cannot hold the search up for good.
constexpr int kEventsPerEntry = 64;

void HandlePendingEvents() {
  auto context = Glib::MainContext::get_default();
  for (int handled = 0; handled < kEventsPerEntry && context->iteration(false); ++handled) {
  }
}

// Thrown between entries once the window has been closed: the search has
// nobody left to report to.
struct SearchAbandoned {};

template <typename Action>
class AtScopeExit {
 public:
  explicit AtScopeExit(Action action) : action_(std::move(action)) {}
  AtScopeExit(const AtScopeExit&) = delete;
  AtScopeExit& operator=(const AtScopeExit&) = delete;
  ~AtScopeExit() { action_(); }

 private:
  Action action_;
};

void SetWindowCursor(Gtk::Window& window, std::optional<Gdk::CursorType> cursor) {
  Glib::RefPtr<Gdk::Window> gdk_window = window.get_window();
  if (!gdk_window) return;
  if (cursor)
    gdk_window->set_cursor(Gdk::Cursor::create(window.get_display(), *cursor));
  else
    gdk_window->set_cursor();
}

}  // namespace

SearchPanel::SearchPanel(const archive::BookImage& book) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), book_(book) {
  SearchLabel.set_markup("<b>Search</b>");
  SpeedButton10.set_relief(Gtk::RELIEF_NONE);
  SpeedButton10.set_focus_on_click(false);
  SetBoldCaption(SpeedButton10, "X");
  title_row.pack_start(SearchLabel, Gtk::PACK_SHRINK);
  title_row.pack_end(SpeedButton10, Gtk::PACK_SHRINK);
  for (Gtk::Label* label : {&SearchLabel, &Label4, &Label1, &Label2, &Label3}) label->set_halign(Gtk::ALIGN_START);
  Button2.set_halign(Gtk::ALIGN_START);
  Button1.set_halign(Gtk::ALIGN_END);

  results_ = Gtk::ListStore::create(columns_);
  SearchTree.set_model(results_);
  SearchTree.append_column("", columns_.caption);
  SearchTree.set_headers_visible(false);
  SearchTree.set_enable_tree_lines(false);
  SearchTree.set_show_expanders(false);
  // Typing in the list would open GTK's search pop-up over the results.
  SearchTree.set_enable_search(false);
  SearchTree.get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  // Each result tells, on hovering, what its page says where the query stands.
  SearchTree.set_has_tooltip(true);
  SearchTree.signal_query_tooltip().connect(sigc::mem_fun(*this, &SearchPanel::OnResultTooltip));
  results_scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  results_scroller.set_shadow_type(Gtk::SHADOW_IN);
  results_scroller.add(SearchTree);

  Label3.set_margin_start(8);
  Panel4.set_size_request(-1, 18);
  Panel4.pack_start(Label3, Gtk::PACK_SHRINK);

  set_border_width(4);
  pack_start(title_row, Gtk::PACK_SHRINK);
  for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{
           &Bevel3, &Label4, &Button2, &Bevel1, &Label1, &Edit1, &Button1, &Bevel2, &Label2})
    pack_start(*control, Gtk::PACK_SHRINK);
  pack_start(results_scroller, Gtk::PACK_EXPAND_WIDGET);
  pack_start(Panel4, Gtk::PACK_SHRINK);
  ConnectHandlers();
}

void SearchPanel::SetCaptions(const std::array<std::string, kTextCount>& texts,
                                 const std::string& search_caption) {
  Label4.set_text(texts[0]);
  Button2.set_label(texts[1]);
  Label1.set_text(texts[2]);
  Button1.set_label(search_caption);
  // The caption is the toolbar's, which a book may leave empty: the button
  // still says what it does.
  if (search_caption.empty()) {
    Button1.set_tooltip_text(kSearchAllPages);
    Button1.get_accessible()->set_name(kSearchAllPages);
  }
  Label2.set_text(texts[3]);
  SpeedButton10.set_tooltip_text(texts[4]);
  // Read out as what it does, not as its "X".
  SpeedButton10.get_accessible()->set_name(texts[4]);
}

void SearchPanel::ClearResults() {
  ResultNames.clear();
  results_->clear();
}

void SearchPanel::AppendResult(const std::string& caption, const std::string& name) {
  (*results_->append())[columns_.caption] = caption;
  ResultNames.push_back(name);
}

Glib::ustring SearchPanel::ResultTooltip(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= ResultNames.size()) return {};
  Gtk::TreeModel::Row result = results_->children()[static_cast<unsigned>(row)];
  Glib::ustring tooltip = result[columns_.tooltip];
  if (!tooltip.empty()) return tooltip;
  const std::string& name = ResultNames[static_cast<std::size_t>(row)];
  tooltip = "<b>" + Glib::Markup::escape_text(result[columns_.caption]) + "</b>";
  try {
    std::string page = encoding_.ToDisplay(book_.FindEntry(name));
    HitContext context = TextAroundFirstHit(ReadableText(page, name), results_query_);
    if (!context.before.empty() || !context.hit.empty() || !context.after.empty()) {
      tooltip += "\n" + Glib::Markup::escape_text(context.before);
      // The page marks its hits in the same colours.
      if (!context.hit.empty())
        tooltip += "<span background=\"#ffff00\" foreground=\"#000000\">" + Glib::Markup::escape_text(context.hit) +
                   "</span>";
      tooltip += Glib::Markup::escape_text(context.after);
    }
  } catch (const archive::EZDecompressionError&) {
    // A page that cannot be inflated has no words to show; its caption
    // stands alone, and opening it reports the damage.
  }
  result[columns_.tooltip] = tooltip;
  return tooltip;
}

bool SearchPanel::OnResultTooltip(int x, int y, bool keyboard_tooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  Gtk::TreeModel::Path path;
  if (!SearchTree.get_tooltip_context_path(x, y, keyboard_tooltip, path) || path.empty()) return false;
  Glib::ustring markup = ResultTooltip(path[0]);
  if (markup.empty()) return false;
  tooltip->set_markup(markup);
  SearchTree.set_tooltip_row(tooltip, path);
  return true;
}

int SearchPanel::SelectedIndex() {
  Gtk::TreeModel::iterator selected = SearchTree.get_selection()->get_selected();
  if (!selected) return -1;
  Gtk::TreeModel::Path path = results_->get_path(selected);
  return path.empty() ? -1 : path[0];
}

void SearchPanel::ConnectHandlers() {
  SpeedButton10.signal_clicked().connect([this] {
    if (OnClose) OnClose();
  });
  Button2.signal_clicked().connect([this] { Button2Click(); });
  Button1.signal_clicked().connect([this] { Button1Click(); });
  Edit1.signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
            event->keyval != GDK_KEY_ISO_Enter)
          return false;
        char key = '\r';
        Edit1KeyPress(key);
        return key == 0;  // consumed: the entry neither activates nor beeps
      },
      false);
  // A click, not a selection: moving through the results with the keyboard
  // opens nothing. The list settles its selection while handling the click,
  // so the result is read once that is done.
  SearchTree.signal_button_release_event().connect(
      [this](GdkEventButton* event) {
        if (event->button == 1) Glib::signal_idle().connect_once([this] { SearchTreeClick(); });
        return false;
      },
      false);
}

void SearchPanel::Edit1KeyPress(char& key) {
  if (key != '\r') return;
  Button1Click();
  key = 0;
}

void SearchPanel::Button2Click() {
  if (OnFindInPage) OnFindInPage();
}

void SearchPanel::Button1Click() {
  // The edit box holds UTF-8; the pages are in the book's code page, so the
  // query is searched for in that code page. A query it cannot express can
  // still match pages stored as UTF-8.
  std::string typed = Edit1.get_text();
  if (encoding_.code_page() != "UTF-8") {
    try {
      typed = Glib::convert(typed, encoding_.code_page(), "UTF-8");
    } catch (const Glib::Error&) {
    }
  }
  std::string query = NormalizeQuery(typed);
  if (query.empty()) return;
  // Enter reaches here while a search runs (only Button1 is disabled); the
  // running search goes on and the second request is dropped, so the list
  // and ResultNames are only ever filled by one search.
  if (search_running_) return;
  search_running_ = true;

  Gtk::Window* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  ClearResults();
  results_query_ = std::string(text::TrimControlAndBlank(Edit1.get_text().raw()));
  Button1.set_sensitive(false);
  if (window != nullptr) SetWindowCursor(*window, Gdk::WATCH);
  Label3.set_text("Searching...");

  std::optional<std::string> failure;
  {
    AtScopeExit finish([this, window] {
      Button1.set_sensitive(true);
      if (window != nullptr) SetWindowCursor(*window, std::nullopt);
      Label3.set_text(std::to_string(ResultCount()) + " Pages found");
      search_running_ = false;
    });
    try {
      SearchAllPages(
          book_, query,
          [this](const PageMatch& match) { AppendResult(ShownCaption(match, encoding_), match.name); },
          [window] {
            HandlePendingEvents();
            if (window != nullptr && !window->get_visible()) throw SearchAbandoned{};
          },
          &search_cache_);
    } catch (const SearchAbandoned&) {
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }
  // The results so far and the count are in place before the message shows.
  if (failure && OnError) OnError(*failure);
}

void SearchPanel::SearchTreeClick() {
  int index = SelectedIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= ResultNames.size()) return;
  std::string name(text::TrimControlAndBlank(ResultNames[static_cast<std::size_t>(index)]));
  if (OnOpenResult) OnOpenResult(name, results_query_);
}

}  // namespace onebook::search
