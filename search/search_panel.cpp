// The search panel and its handlers.
#include "search/search_panel.h"

#include <optional>

#include "archive/book_image.h"
#include "archive/zlib_codec.h"
#include "platform/gtk_compat.h"
#include "search/hit_context.h"
#include "text/ascii.h"

namespace onebook::search {
namespace {

using platform::EscapeMarkup;

void SetBoldCaption(GtkWidget* button, const std::string& caption) {
  gtk_button_set_label(GTK_BUTTON(button), caption.c_str());
  GtkWidget* label = platform::ButtonChild(button);
  if (label != nullptr && GTK_IS_LABEL(label))
    gtk_label_set_markup(GTK_LABEL(label), ("<b>" + EscapeMarkup(caption) + "</b>").c_str());
}

constexpr const char* kSearchAllPages = "Search all pages";

// Window events handled at one pause of a search: enough to keep the
// window painting and answering, bounded so that a source that is always
// ready cannot hold the search up for good.
constexpr int kEventsPerPause = 64;
// The longest the panel's own work keeps the window's events waiting, in
// microseconds: a search pauses for them between two entries once this long
// has passed since its last pause, and one idle turn of reading pages ahead
// reads no longer. Each pause costs a round of the main loop (polls, a
// redraw of the growing list); pausing at every entry made a search of a
// thousand cached pages several times slower, while a keystroke or a frame
// waits at most this long either way.
constexpr gint64 kLongestWaitUs = 8'000;

void HandlePendingEvents() {
  for (int handled = 0; handled < kEventsPerPause && g_main_context_iteration(nullptr, FALSE); ++handled) {
  }
}

// Handles the window's events when a pause is due.
class EventPacer {
 public:
  void BetweenEntries() {
    const gint64 now = g_get_monotonic_time();
    if (now - last_pause_ < kLongestWaitUs) return;
    HandlePendingEvents();
    last_pause_ = g_get_monotonic_time();
  }

 private:
  gint64 last_pause_ = g_get_monotonic_time();
};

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

// Thrown between entries once a newer query has come: the search gives way.
struct SearchSuperseded {};

// Of the words before a hit, about this many characters stand in the
// list: in a panel of its usual width the hit then stays on the line.
constexpr std::size_t kListLeadCharacters = 12;

// The words around a result's first hit, as markup for the line under its
// title: the hit in bold, near the line's start.
std::string SnippetMarkup(const HitContext& full) {
  const HitContext snippet = WithShortLead(full, kListLeadCharacters);
  std::string markup = EscapeMarkup(snippet.before);
  if (!snippet.hit.empty()) markup += "<b>" + EscapeMarkup(snippet.hit) + "</b>";
  return markup + EscapeMarkup(snippet.after);
}

// A result is its title over the words around its first hit. A long title
// loses its middle, not its end, which is what tells such titles apart
// (they often share a beginning: the book's or the library's name).
void AddResultColumn(GtkTreeView* tree) {
  GtkCellArea* area = gtk_cell_area_box_new();
  gtk_orientable_set_orientation(GTK_ORIENTABLE(area), GTK_ORIENTATION_VERTICAL);
  GtkTreeViewColumn* column = gtk_tree_view_column_new_with_area(area);
  GtkCellRenderer* caption = gtk_cell_renderer_text_new();
  g_object_set(caption, "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
  gtk_tree_view_column_pack_start(column, caption, TRUE);
  gtk_tree_view_column_add_attribute(column, caption, "text", SearchPanel::kCaptionColumn);
  GtkCellRenderer* snippet = gtk_cell_renderer_text_new();
  g_object_set(snippet, "ellipsize", PANGO_ELLIPSIZE_END, "scale", PANGO_SCALE_SMALL, "foreground", "#555555",
               nullptr);
  gtk_tree_view_column_pack_start(column, snippet, TRUE);
  gtk_tree_view_column_add_attribute(column, snippet, "markup", SearchPanel::kSnippetColumn);
  gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_expand(column, TRUE);
  gtk_tree_view_append_column(tree, column);
}

template <typename Handler>
void Connect(gpointer instance, const char* signal, gpointer panel, Handler handler) {
  g_signal_connect(instance, signal, G_CALLBACK(+handler), panel);
}

SearchPanel& Panel(gpointer panel) { return *static_cast<SearchPanel*>(panel); }

// Calls `clicked` with `panel` on each primary-button click on `tree`,
// before the tree acts on it; returns the object that emits the click.
gpointer ConnectPrimaryClick(GtkWidget* tree, void (*clicked)(SearchPanel&), SearchPanel* panel) {
#if GTK_CHECK_VERSION(4, 0, 0)
  GtkGesture* click = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_PRIMARY);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
  g_object_set_data(G_OBJECT(click), "onebook-clicked", reinterpret_cast<gpointer>(clicked));
  // Pressed, not released: the list claims the click and the release with it.
  g_signal_connect(click, "pressed", G_CALLBACK(+[](GtkGestureClick* gesture, int, double, double, gpointer data) {
                     reinterpret_cast<void (*)(SearchPanel&)>(g_object_get_data(G_OBJECT(gesture), "onebook-clicked"))(
                         Panel(data));
                   }),
                   panel);
  gtk_widget_add_controller(tree, GTK_EVENT_CONTROLLER(click));
  return click;
#else
  g_object_set_data(G_OBJECT(tree), "onebook-clicked", reinterpret_cast<gpointer>(clicked));
  g_signal_connect(tree, "button-release-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* event, gpointer data) -> gboolean {
                     if (event->button == GDK_BUTTON_PRIMARY)
                       reinterpret_cast<void (*)(SearchPanel&)>(g_object_get_data(G_OBJECT(widget), "onebook-clicked"))(
                           Panel(data));
                     return FALSE;
                   }),
                   panel);
  return tree;
#endif
}

// The path of the result under (x, y), or of the cursor's row for a
// keyboard tooltip; null where there is none.
GtkTreePath* TooltipPath(GtkTreeView* tree, gint x, gint y, gboolean keyboard_tooltip) {
  GtkTreePath* path = nullptr;
#if GTK_CHECK_VERSION(4, 0, 0)
  if (!gtk_tree_view_get_tooltip_context(tree, x, y, keyboard_tooltip, nullptr, &path, nullptr)) return nullptr;
#else
  if (!gtk_tree_view_get_tooltip_context(tree, &x, &y, keyboard_tooltip, nullptr, &path, nullptr)) return nullptr;
#endif
  return path;
}

}  // namespace

SearchPanel::SearchPanel(const archive::BookImage& book)
    : box_(platform::SinkWidget<GtkWidget>(gtk_box_new(GTK_ORIENTATION_VERTICAL, 4))),
      title_row(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)),
      SearchLabel(gtk_label_new(nullptr)),
      SpeedButton10(gtk_button_new()),
      Bevel3(gtk_separator_new(GTK_ORIENTATION_HORIZONTAL)),
      Label4(gtk_label_new(nullptr)),
      Button2(gtk_button_new()),
      Bevel1(gtk_separator_new(GTK_ORIENTATION_HORIZONTAL)),
      Label1(gtk_label_new(nullptr)),
      Edit1(gtk_entry_new()),
      Button1(gtk_button_new()),
      Bevel2(gtk_separator_new(GTK_ORIENTATION_HORIZONTAL)),
      Label2(gtk_label_new(nullptr)),
      SearchTree(gtk_tree_view_new()),
      results_scroller(platform::NewScrolledWindow(SearchTree, true)),
      Panel4(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)),
      Label3(gtk_label_new(nullptr)),
      results_(platform::GObjectHandle<GtkListStore>::Adopt(
          gtk_list_store_new(kColumnCount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING))),
      book_(book) {
  gtk_label_set_markup(GTK_LABEL(SearchLabel), "<b>Search</b>");
  platform::MakeFlat(SpeedButton10);
  gtk_widget_set_focus_on_click(SpeedButton10, FALSE);
  SetBoldCaption(SpeedButton10, "X");
  gtk_widget_set_hexpand(SearchLabel, TRUE);
  platform::AppendToBox(title_row, SearchLabel);
  platform::AppendToBox(title_row, SpeedButton10);
  for (GtkWidget* label : {SearchLabel, Label4, Label1, Label2, Label3}) gtk_widget_set_halign(label, GTK_ALIGN_START);
  gtk_widget_set_halign(Button2, GTK_ALIGN_START);
  gtk_widget_set_halign(Button1, GTK_ALIGN_END);

  GtkTreeView* tree = GTK_TREE_VIEW(SearchTree);
  gtk_tree_view_set_model(tree, GTK_TREE_MODEL(results_.get()));
  AddResultColumn(tree);
  // Every result is two lines of the same fonts: measuring one row serves
  // them all. Measuring each added row took most of a search's time when a
  // common word listed a thousand pages.
  gtk_tree_view_set_fixed_height_mode(tree, TRUE);
  gtk_tree_view_set_headers_visible(tree, FALSE);
  gtk_tree_view_set_enable_tree_lines(tree, FALSE);
  gtk_tree_view_set_show_expanders(tree, FALSE);
  // Typing in the list would open GTK's search pop-up over the results.
  gtk_tree_view_set_enable_search(tree, FALSE);
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(tree), GTK_SELECTION_SINGLE);
  // Each result tells, on hovering, what its page says where the query stands.
  gtk_widget_set_has_tooltip(SearchTree, TRUE);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(results_scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_vexpand(results_scroller, TRUE);

  gtk_widget_set_margin_start(Label3, 8);
  gtk_widget_set_size_request(Panel4, -1, 18);
  platform::AppendToBox(Panel4, Label3);

  platform::SetMargins(Widget(), 4);
  for (GtkWidget* control : {title_row, Bevel3, Label4, Button2, Bevel1, Label1, Edit1, Button1, Bevel2, Label2,
                             results_scroller, Panel4})
    platform::AppendToBox(Widget(), control);
  ConnectHandlers();
}

SearchPanel::~SearchPanel() {
  // The box may outlive the panel in its window: it calls back no more.
  if (click_source_ != 0) g_source_remove(click_source_);
  if (typing_source_ != 0) g_source_remove(typing_source_);
  if (learning_source_ != 0) g_source_remove(learning_source_);
  for (gpointer control : {gpointer(box_.get()), gpointer(SpeedButton10), gpointer(Button2), gpointer(Button1), gpointer(Edit1),
                           gpointer(SearchTree), click_emitter_})
    g_signal_handlers_disconnect_by_data(control, this);
}

void SearchPanel::SetCaptions(const std::array<std::string, kTextCount>& texts,
                              const std::string& search_caption) {
  gtk_label_set_text(GTK_LABEL(Label4), texts[0].c_str());
  gtk_button_set_label(GTK_BUTTON(Button2), texts[1].c_str());
  gtk_label_set_text(GTK_LABEL(Label1), texts[2].c_str());
  // The caption is the toolbar's, which a book may leave empty (every book
  // made from an EPUB or an HTML Help project does): the panel's own button
  // still says what it does.
  const bool captioned = !text::TrimControlAndBlank(search_caption).empty();
  gtk_button_set_label(GTK_BUTTON(Button1), captioned ? search_caption.c_str() : kSearchAllPages);
  gtk_label_set_text(GTK_LABEL(Label2), texts[3].c_str());
  gtk_widget_set_tooltip_text(SpeedButton10, texts[4].c_str());
  // Read out as what it does, not as its "X".
  platform::SetAccessibleName(SpeedButton10, texts[4]);
}

void SearchPanel::ClearResults() {
  ResultNames.clear();
  title_hits_ = 0;
  gtk_list_store_clear(results_.get());
}

void SearchPanel::AppendResult(const std::string& caption, const std::string& name, bool title_hit,
                               const HitContext& snippet) {
  const size_t at = RankedPosition(title_hits_, ResultNames.size(), title_hit);
  gtk_list_store_insert_with_values(results_.get(), nullptr, static_cast<gint>(at), kCaptionColumn, caption.c_str(),
                                    kSnippetColumn, SnippetMarkup(snippet).c_str(), -1);
  ResultNames.insert(ResultNames.begin() + static_cast<std::ptrdiff_t>(at), name);
  if (title_hit) ++title_hits_;
}

std::string SearchPanel::ResultTooltip(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= ResultNames.size()) return {};
  GtkTreeModel* model = GTK_TREE_MODEL(results_.get());
  GtkTreeIter result;
  if (!gtk_tree_model_iter_nth_child(model, &result, nullptr, row)) return {};
  gchar* caption = nullptr;
  gchar* kept = nullptr;
  gtk_tree_model_get(model, &result, kCaptionColumn, &caption, kTooltipColumn, &kept, -1);
  std::string tooltip = kept != nullptr ? kept : "";
  std::string shown_caption = caption != nullptr ? caption : "";
  g_free(caption);
  g_free(kept);
  if (!tooltip.empty()) return tooltip;
  const std::string& name = ResultNames[static_cast<std::size_t>(row)];
  tooltip = "<b>" + EscapeMarkup(shown_caption) + "</b>";
  try {
    std::string page = encoding_.ToDisplay(book_.FindEntry(name));
    HitContext context = TextAroundFirstHit(ReadableText(page, name), results_query_);
    if (!context.before.empty() || !context.hit.empty() || !context.after.empty()) {
      tooltip += "\n" + EscapeMarkup(context.before);
      // The page marks its hits in the same colours.
      if (!context.hit.empty())
        tooltip += "<span background=\"#ffff00\" foreground=\"#000000\">" + EscapeMarkup(context.hit) + "</span>";
      tooltip += EscapeMarkup(context.after);
    }
  } catch (const archive::EZDecompressionError&) {
    // A page that cannot be inflated has no words to show; its caption
    // stands alone, and opening it reports the damage.
  }
  gtk_list_store_set(results_.get(), &result, kTooltipColumn, tooltip.c_str(), -1);
  return tooltip;
}

gboolean SearchPanel::OnResultTooltip(GtkWidget* tree, gint x, gint y, gboolean keyboard_tooltip,
                                      GtkTooltip* tooltip, gpointer panel) {
  GtkTreePath* path = TooltipPath(GTK_TREE_VIEW(tree), x, y, keyboard_tooltip);
  if (path == nullptr) return FALSE;
  int depth = 0;
  const gint* indices = gtk_tree_path_get_indices_with_depth(path, &depth);
  std::string markup = depth > 0 ? Panel(panel).ResultTooltip(indices[0]) : std::string();
  if (!markup.empty()) {
    gtk_tooltip_set_markup(tooltip, markup.c_str());
    gtk_tree_view_set_tooltip_row(GTK_TREE_VIEW(tree), tooltip, path);
  }
  gtk_tree_path_free(path);
  return !markup.empty();
}

int SearchPanel::SelectedIndex() const {
  GtkTreeModel* model = nullptr;
  GtkTreeIter selected;
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(SearchTree)), &model, &selected))
    return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &selected);
  int depth = 0;
  const gint* indices = gtk_tree_path_get_indices_with_depth(path, &depth);
  int index = depth > 0 ? indices[0] : -1;
  gtk_tree_path_free(path);
  return index;
}

void SearchPanel::ConnectHandlers() {
  Connect(SpeedButton10, "clicked", this, [](GtkButton*, gpointer panel) {
    if (Panel(panel).OnClose) Panel(panel).OnClose();
  });
  Connect(Button2, "clicked", this, [](GtkButton*, gpointer panel) { Panel(panel).Button2Click(); });
  Connect(Button1, "clicked", this, [](GtkButton*, gpointer panel) { Panel(panel).Button1Click(); });
  // Enter in the query box (any of the keyboard's Enter keys) searches.
  Connect(Edit1, "activate", this, [](GtkEntry*, gpointer panel) {
    char key = '\r';
    Panel(panel).Edit1KeyPress(key);
  });
  Connect(Edit1, "changed", this, [](GtkEditable*, gpointer panel) { Panel(panel).Edit1Change(); });
  Connect(SearchTree, "query-tooltip", this, OnResultTooltip);
  Connect(box_.get(), "map", this, [](GtkWidget*, gpointer panel) { Panel(panel).StartLearningPages(); });
  // A click, not a selection: moving through the results with the keyboard
  // opens nothing. The list settles its selection while handling the click,
  // so the result is read once that is done.
  click_emitter_ =
      ConnectPrimaryClick(SearchTree, [](SearchPanel& panel) { panel.OpenClickedResultWhenIdle(); }, this);
}

void SearchPanel::StartLearningPages() {
  if (learning_source_ != 0 || pages_learnt_) return;
  learning_source_ = g_idle_add_full(G_PRIORITY_LOW, LearnPagesWhileIdle, this, nullptr);
}

gboolean SearchPanel::LearnPagesWhileIdle(gpointer data) {
  SearchPanel& panel = Panel(data);
  // A search under way learns as it reads, and an idle source always ready
  // would fill each of its pauses: reading ahead stops, and starts again
  // once the search has ended.
  if (panel.search_running_) {
    panel.learning_source_ = 0;
    return G_SOURCE_REMOVE;
  }
  const gint64 until = g_get_monotonic_time() + kLongestWaitUs;
  try {
    panel.pages_learnt_ =
        LearnPages(panel.book_, panel.search_cache_, [until] { return g_get_monotonic_time() < until; });
  } catch (const archive::EZLibError&) {
    // A damaged page: the search that reaches it says so.
    panel.pages_learnt_ = true;
  }
  if (!panel.pages_learnt_) return G_SOURCE_CONTINUE;
  panel.learning_source_ = 0;
  return G_SOURCE_REMOVE;
}

void SearchPanel::OpenClickedResultWhenIdle() {
  if (click_source_ != 0) return;
  click_source_ = g_idle_add(
      [](gpointer panel) -> gboolean {
        Panel(panel).click_source_ = 0;
        Panel(panel).SearchTreeClick();
        return G_SOURCE_REMOVE;
      },
      this);
}

void SearchPanel::Edit1KeyPress(char& key) {
  if (key != '\r') return;
  Button1Click();
  key = 0;
}

void SearchPanel::Button2Click() {
  if (OnFindInPage) OnFindInPage();
}

void SearchPanel::Edit1Change() {
  // The next keystroke ends a search still running for the query before.
  if (search_running_) superseded_ = true;
  if (typing_source_ != 0) g_source_remove(typing_source_);
  typing_source_ = g_timeout_add(
      kTypingPauseMs,
      [](gpointer panel) -> gboolean {
        Panel(panel).typing_source_ = 0;
        Panel(panel).Button1Click();
        return G_SOURCE_REMOVE;
      },
      this);
}

void SearchPanel::Button1Click() {
  // The query is searched now: the pause after typing it has no more to do.
  if (typing_source_ != 0) {
    g_source_remove(typing_source_);
    typing_source_ = 0;
  }
  // Asked for while a search runs (Enter, or typing paused, handled between
  // two of its entries): that search gives way and this one follows it once
  // it has unwound, so the list and ResultNames are only ever filled by one
  // search at a time.
  // Nothing is searched for blanks: the results listed stay.
  if (NormalizeQuery(platform::EntryText(Edit1)).empty()) return;
  if (search_running_) {
    superseded_ = search_again_ = true;
    return;
  }
  search_running_ = true;

  // Held for the search: events handled on the way may close the window.
  auto window = platform::GObjectHandle<GtkWindow>::Share(platform::ToplevelOf(Widget()));
  gtk_widget_set_sensitive(Button1, FALSE);
  if (window) platform::ShowBusyCursor(window.get(), true);

  std::optional<std::string> failure;
  bool finished = false;
  {
    AtScopeExit finish([this, &window, &finished] {
      gtk_widget_set_sensitive(Button1, TRUE);
      if (window) platform::ShowBusyCursor(window.get(), false);
      // A search given way to has no count to tell: its query's results follow.
      gtk_label_set_text(GTK_LABEL(Label3),
                         finished ? (std::to_string(ResultCount()) + " Pages found").c_str() : "");
      search_running_ = superseded_ = search_again_ = false;
      if (gtk_widget_get_mapped(box_.get())) StartLearningPages();
    });
    do {
      search_again_ = superseded_ = false;
      finished = SearchOnce(platform::EntryText(Edit1), window.get(), failure);
    } while (!finished && search_again_);
  }
  // The results so far and the count are in place before the message shows.
  if (failure && OnError) OnError(*failure);
}

bool SearchPanel::SearchOnce(const std::string& typed, GtkWindow* window, std::optional<std::string>& failure) {
  // The core folds and converts the pages itself: the query stays UTF-8.
  const std::string query = NormalizeQuery(typed);
  if (query.empty()) return true;
  ClearResults();
  results_query_ = std::string(text::TrimControlAndBlank(typed));
  gtk_label_set_text(GTK_LABEL(Label3), "Searching...");
  EventPacer pacer;
  try {
    SearchAllPages(
        book_, query,
        [this](const PageMatch& match) {
          AppendResult(ShownCaption(match, encoding_), match.name, match.title_hit, match.snippet);
        },
        [this, window, &pacer] {
          pacer.BetweenEntries();
          if (window && !gtk_widget_get_visible(GTK_WIDGET(window))) throw SearchAbandoned{};
          if (superseded_) throw SearchSuperseded{};
        },
        &search_cache_);
  } catch (const SearchSuperseded&) {
    return false;
  } catch (const SearchAbandoned&) {
  } catch (const std::exception& error) {
    failure = error.what();
  }
  return true;
}

void SearchPanel::SearchTreeClick() {
  int index = SelectedIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= ResultNames.size()) return;
  std::string name(text::TrimControlAndBlank(ResultNames[static_cast<std::size_t>(index)]));
  if (OnOpenResult) OnOpenResult(name, results_query_);
}

}  // namespace onebook::search
