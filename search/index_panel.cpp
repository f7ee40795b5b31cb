// The index pane and its handlers.
#include "search/index_panel.h"

#include <algorithm>

#include "platform/gtk_compat.h"
#include "text/ascii.h"

namespace onebook::search {
namespace {

constexpr size_t kNoParent = static_cast<size_t>(-1);
// How far a nested keyword stands in from the one it stands under.
constexpr guint kIndentPerDepth = 16;
constexpr guint kRowPad = 4;
// A row-activated this soon after a press is the press's double click.
constexpr gint64 kDoubleClickSpan = 600 * 1000;  // microseconds

IndexPanel& Panel(gpointer panel) { return *static_cast<IndexPanel*>(panel); }

// The keyword each keyword stands under, by number; kNoParent at the top.
std::vector<size_t> Parents(const std::vector<Keyword>& keywords) {
  std::vector<size_t> parents(keywords.size(), kNoParent);
  std::vector<size_t> last_at_depth;  // the last keyword seen at each depth
  for (size_t i = 0; i < keywords.size(); ++i) {
    const size_t depth = keywords[i].depth;
    if (depth > 0 && depth <= last_at_depth.size()) parents[i] = last_at_depth[depth - 1];
    last_at_depth.resize(std::min(depth, last_at_depth.size()));
    last_at_depth.push_back(i);
  }
  return parents;
}

// The row of `path` in a flat list.
int RowOf(GtkTreePath* path) {
  int depth = 0;
  const gint* indices = gtk_tree_path_get_indices_with_depth(path, &depth);
  return depth > 0 ? indices[0] : -1;
}

// The row under a press at (x, y) of the list's rows, or -1.
int RowAt(GtkTreeView* tree, int x, int y) {
  GtkTreePath* path = nullptr;
  if (!gtk_tree_view_get_path_at_pos(tree, x, y, &path, nullptr, nullptr, nullptr)) return -1;
  const int row = RowOf(path);
  gtk_tree_path_free(path);
  return row;
}

using RowClicked = void (*)(IndexPanel&, int row);

void CallRowClicked(GtkWidget* tree, gpointer panel, int bin_x, int bin_y) {
  reinterpret_cast<RowClicked>(g_object_get_data(G_OBJECT(tree), "onebook-row-clicked"))(
      Panel(panel), RowAt(GTK_TREE_VIEW(tree), bin_x, bin_y));
}

#if GTK_CHECK_VERSION(4, 0, 0)
void OnListPressed(GtkGestureClick* gesture, int presses, double x, double y, gpointer panel) {
  if (presses != 1) return;
  GtkWidget* tree = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
  int bin_x = 0;
  int bin_y = 0;
  gtk_tree_view_convert_widget_to_bin_window_coords(GTK_TREE_VIEW(tree), static_cast<int>(x), static_cast<int>(y),
                                                    &bin_x, &bin_y);
  CallRowClicked(tree, panel, bin_x, bin_y);
}
#else
gboolean OnListReleased(GtkWidget* tree, GdkEventButton* event, gpointer panel) {
  if (event->button == GDK_BUTTON_PRIMARY && event->window == gtk_tree_view_get_bin_window(GTK_TREE_VIEW(tree)))
    CallRowClicked(tree, panel, static_cast<int>(event->x), static_cast<int>(event->y));
  return FALSE;
}
#endif

// Calls `clicked` with the row under each primary-button click on `list`:
// on the press with GTK 4, whose list claims the release; on the release
// before.
void ConnectRowClick(GtkWidget* list, RowClicked clicked, IndexPanel* panel) {
  g_object_set_data(G_OBJECT(list), "onebook-row-clicked", reinterpret_cast<gpointer>(clicked));
#if GTK_CHECK_VERSION(4, 0, 0)
  GtkGesture* click = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_PRIMARY);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
  g_signal_connect(click, "pressed", G_CALLBACK(OnListPressed), panel);
  gtk_widget_add_controller(list, GTK_EVENT_CONTROLLER(click));
#else
  g_signal_connect(list, "button-release-event", G_CALLBACK(OnListReleased), panel);
#endif
}

// A flat list whose rows open on a click or on Enter; arrow keys only move
// through it.
GtkWidget* NewClickList(GtkListStore* rows, bool indented) {
  GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(rows));
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  g_object_set(text, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  GtkTreeViewColumn* column =
      gtk_tree_view_column_new_with_attributes("", text, "text", IndexPanel::kTextColumn, nullptr);
  if (indented) gtk_tree_view_column_add_attribute(column, text, "xpad", IndexPanel::kIndentColumn);
  gtk_tree_view_append_column(GTK_TREE_VIEW(tree), column);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(tree), FALSE);
  // Typing in the list would open GTK's search pop-up; the entry narrows it.
  gtk_tree_view_set_enable_search(GTK_TREE_VIEW(tree), FALSE);
  return tree;
}

}  // namespace

std::vector<size_t> IndexRows(const KeywordList& keywords, std::string_view typed) {
  const std::vector<Keyword>& all = keywords.keywords();
  const std::vector<size_t> parents = Parents(all);
  std::vector<bool> shown(all.size(), false);
  std::vector<bool> group_taken(all.size(), false);
  std::vector<size_t> groups;  // top-level keywords, in the order their first match came
  for (size_t found : keywords.Narrow(typed)) {
    size_t top = found;
    for (size_t up = parents[found]; up != kNoParent; up = parents[up]) {
      shown[up] = true;  // it stands under these
      top = up;
    }
    if (!group_taken[top]) {
      group_taken[top] = true;
      groups.push_back(top);
    }
    shown[found] = true;
    // Those standing under it: the lines after it that stand deeper.
    for (size_t below = found + 1; below < all.size() && all[below].depth > all[found].depth; ++below)
      shown[below] = true;
  }
  // Each group in list order, where the nesting is.
  std::vector<size_t> rows;
  for (size_t top : groups) {
    rows.push_back(top);
    for (size_t below = top + 1; below < all.size() && all[below].depth > all[top].depth; ++below)
      if (shown[below]) rows.push_back(below);
  }
  return rows;
}

IndexPanel::IndexPanel(search::KeywordList keywords)
    : box_(platform::SinkWidget<GtkWidget>(gtk_box_new(GTK_ORIENTATION_VERTICAL, 4))),
      IndexLabel(gtk_label_new(nullptr)),
      CloseButton(gtk_button_new()),
      KeywordEdit(gtk_entry_new()),
      TopicsLabel(gtk_label_new("Topics found:")),
      keywords_(std::move(keywords)),
      keyword_rows_(platform::GObjectHandle<GtkListStore>::Adopt(
          gtk_list_store_new(kColumnCount, G_TYPE_STRING, G_TYPE_UINT))),
      topic_rows_(platform::GObjectHandle<GtkListStore>::Adopt(
          gtk_list_store_new(kColumnCount, G_TYPE_STRING, G_TYPE_UINT))) {
  KeywordTree = NewClickList(keyword_rows_.get(), true);
  TopicList = NewClickList(topic_rows_.get(), false);

  gtk_label_set_markup(GTK_LABEL(IndexLabel), "<b>Index</b>");
  gtk_widget_set_halign(IndexLabel, GTK_ALIGN_START);
  gtk_widget_set_hexpand(IndexLabel, TRUE);
  GtkWidget* close_caption = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(close_caption), "<b>X</b>");
  platform::SetButtonChild(CloseButton, close_caption);
  platform::MakeFlat(CloseButton);
  gtk_widget_set_focus_on_click(CloseButton, FALSE);
  gtk_widget_set_tooltip_text(CloseButton, "Close");
  platform::SetAccessibleName(CloseButton, "Close");  // read out as what it does, not as its "X"
  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  platform::AppendToBox(header, IndexLabel);
  platform::AppendToBox(header, CloseButton);

  GtkWidget* keywords_scroller = platform::NewScrolledWindow(KeywordTree, true);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(keywords_scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_vexpand(keywords_scroller, TRUE);
  topics_scroller_ = platform::NewScrolledWindow(TopicList, true);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(topics_scroller_), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_size_request(topics_scroller_, -1, 120);
  gtk_widget_set_halign(TopicsLabel, GTK_ALIGN_START);
#if !GTK_CHECK_VERSION(4, 0, 0)
  // The topics show when asked for, not with the rest of the window.
  gtk_widget_show(TopicList);
  gtk_widget_set_no_show_all(TopicsLabel, TRUE);
  gtk_widget_set_no_show_all(topics_scroller_, TRUE);
#endif

  platform::SetMargins(Widget(), 4);
  for (GtkWidget* part : {header, KeywordEdit, keywords_scroller, TopicsLabel, topics_scroller_})
    platform::AppendToBox(Widget(), part);
  ListTopics({});

  g_signal_connect(CloseButton, "clicked", G_CALLBACK(+[](GtkButton*, gpointer panel) {
                     if (Panel(panel).OnClose) Panel(panel).OnClose();
                   }),
                   this);
  g_signal_connect(KeywordEdit, "changed",
                   G_CALLBACK(+[](GtkEditable*, gpointer panel) { Panel(panel).KeywordEditChange(); }), this);
  g_signal_connect(KeywordEdit, "activate",
                   G_CALLBACK(+[](GtkEntry*, gpointer panel) { Panel(panel).KeywordEditEnter(); }), this);
  // A click opens; so does Enter in a list (row-activated), which a double
  // click also sends: the click has opened that row already.
  ConnectRowClick(KeywordTree, [](IndexPanel& panel, int row) { panel.RowPressed(false, row); }, this);
  ConnectRowClick(TopicList, [](IndexPanel& panel, int row) { panel.RowPressed(true, row); }, this);
  g_signal_connect(KeywordTree, "row-activated",
                   G_CALLBACK(+[](GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer panel) {
                     if (!Panel(panel).JustPressed()) Panel(panel).KeywordListClick(RowOf(path));
                   }),
                   this);
  g_signal_connect(TopicList, "row-activated",
                   G_CALLBACK(+[](GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer panel) {
                     if (!Panel(panel).JustPressed()) Panel(panel).TopicListClick(RowOf(path));
                   }),
                   this);
  ListKeywords(IndexRows(keywords_, ""));
}

IndexPanel::~IndexPanel() {
  // The box may outlive the panel in its window: it calls back no more.
  for (GtkWidget* control : {CloseButton, KeywordEdit, KeywordTree, TopicList})
    g_signal_handlers_disconnect_by_data(control, this);
}

void IndexPanel::ListKeywords(const std::vector<size_t>& numbers) {
  listed_ = numbers;
  gtk_list_store_clear(keyword_rows_.get());
  const std::vector<Keyword>& all = keywords_.keywords();
  for (size_t number : numbers) {
    const Keyword& keyword = all[number];
    const guint indent = kRowPad + kIndentPerDepth * static_cast<guint>(keyword.depth);
    gtk_list_store_insert_with_values(keyword_rows_.get(), nullptr, -1, kTextColumn, keyword.text.c_str(),
                                      kIndentColumn, indent, -1);
  }
}

void IndexPanel::ListTopics(const std::vector<KeywordTopic>& topics) {
  topics_ = topics;
  gtk_list_store_clear(topic_rows_.get());
  for (const KeywordTopic& topic : topics) {
    // A topic without a title is told by its page.
    const std::string& shown = text::TrimControlAndBlank(topic.title).empty() ? topic.page : topic.title;
    gtk_list_store_insert_with_values(topic_rows_.get(), nullptr, -1, kTextColumn, shown.c_str(), kIndentColumn,
                                      kRowPad, -1);
  }
  gtk_widget_set_visible(TopicsLabel, !topics.empty());
  gtk_widget_set_visible(topics_scroller_, !topics.empty());
}

int IndexPanel::SelectedKeywordRow() const {
  GtkTreeModel* model = nullptr;
  GtkTreeIter selected;
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(KeywordTree)), &model, &selected))
    return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &selected);
  const int row = RowOf(path);
  gtk_tree_path_free(path);
  return row;
}

void IndexPanel::KeywordEditChange() {
  ListTopics({});
  ListKeywords(IndexRows(keywords_, platform::EntryText(KeywordEdit)));
  if (listed_.empty()) return;
  // The first keyword that begins with what was typed is the one Enter opens.
  const std::vector<size_t> found = keywords_.Narrow(platform::EntryText(KeywordEdit));
  size_t row = 0;
  if (!found.empty())
    while (row + 1 < listed_.size() && listed_[row] != found.front()) ++row;
  GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(row), -1);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(KeywordTree), path, nullptr, FALSE);
  gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(KeywordTree), path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
}

void IndexPanel::RowPressed(bool topic, int row) {
  pressed_at_ = g_get_monotonic_time();
  if (topic)
    TopicListClick(row);
  else
    KeywordListClick(row);
}

bool IndexPanel::JustPressed() const {
  return pressed_at_ != 0 && g_get_monotonic_time() - pressed_at_ < kDoubleClickSpan;
}

void IndexPanel::KeywordEditEnter() {
  const int row = SelectedKeywordRow();
  KeywordListClick(row >= 0 ? row : 0);
}

void IndexPanel::KeywordListClick(int row) {
  if (row < 0 || static_cast<size_t>(row) >= listed_.size()) return;
  const Keyword& keyword = keywords_.keywords()[listed_[static_cast<size_t>(row)]];
  // A keyword without a topic only heads those under it.
  if (keyword.topics.size() == 1) {
    ListTopics({});
    if (OnOpenPage) OnOpenPage(keyword.topics.front().page);
  } else {
    ListTopics(keyword.topics);
  }
}

void IndexPanel::TopicListClick(int row) {
  if (row < 0 || static_cast<size_t>(row) >= topics_.size()) return;
  // Copied: the window may act on the page by typing into the pane again.
  const std::string page = topics_[static_cast<size_t>(row)].page;
  if (OnOpenPage) OnOpenPage(page);
}

}  // namespace onebook::search
