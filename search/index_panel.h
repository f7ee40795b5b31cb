// IndexPanel, the index pane of the main window's left area: the book's
// keywords (KeywordList) under an entry that narrows them to those
// beginning with what was typed. Enter or a click opens a keyword's topic;
// a keyword with several topics lists them to choose from. The panel tells
// its window which page to open; the window decides where it stands.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gobject_handle.h"
#include "search/keyword_list.h"

namespace onebook::search {

// The keywords listed for `typed`, by number: those beginning with it,
// with the keywords they stand under and those standing under them, so
// that a nested keyword is never shown out of its place. Grouped by
// top-level keyword, the groups in the order of their first match
// (KeywordList::Narrow's), each group in list order; each keyword once.
// All of them for an empty `typed`.
std::vector<size_t> IndexRows(const KeywordList& keywords, std::string_view typed);

class IndexPanel {
 public:
  explicit IndexPanel(KeywordList keywords);
  ~IndexPanel();
  IndexPanel(const IndexPanel&) = delete;
  IndexPanel& operator=(const IndexPanel&) = delete;

  // The panel's box, for the window to place.
  GtkWidget* Widget() const { return box_.get(); }

  // What the panel tells its window.
  std::function<void()> OnClose;  // the "X" button
  // A topic chosen: its page, an address relative to the book's root
  // ("#part" allowed).
  std::function<void(const std::string& page_name)> OnOpenPage;

  // The handlers.
  void KeywordEditChange();         // narrows the list to what was typed
  void KeywordEditEnter();          // opens the selected keyword, else the first listed
  void KeywordListClick(int row);   // opens row's topic, or lists its topics
  void TopicListClick(int row);     // opens the listed topic `row`
  // A press on row `row` of the topics or the keywords; the time is kept.
  void RowPressed(bool topic, int row);
  // Whether a row was pressed a double click's span ago or less.
  bool JustPressed() const;

  // The keywords listed, by number, top to bottom.
  const std::vector<size_t>& ListedKeywords() const { return listed_; }
  // The topics listed to choose from; empty while none are.
  const std::vector<KeywordTopic>& ListedTopics() const { return topics_; }
  const KeywordList& keywords() const { return keywords_; }

  enum KeywordColumn : int { kTextColumn, kIndentColumn, kColumnCount };

 private:
  platform::GObjectHandle<GtkWidget> box_;

 public:
  // The panel's parts, held by its box, top to bottom.
  GtkWidget* IndexLabel;
  GtkWidget* CloseButton;  // "X": hides the left area
  GtkWidget* KeywordEdit;  // what is typed narrows the list
  GtkWidget* KeywordTree;  // the keywords, a GtkTreeView
  GtkWidget* TopicsLabel;  // "Topics found:", over TopicList
  GtkWidget* TopicList;    // a keyword's topics, a GtkTreeView; hidden until asked for

 private:
  void ListKeywords(const std::vector<size_t>& numbers);
  void ListTopics(const std::vector<KeywordTopic>& topics);
  int SelectedKeywordRow() const;

  KeywordList keywords_;
  std::vector<size_t> listed_;
  std::vector<KeywordTopic> topics_;
  platform::GObjectHandle<GtkListStore> keyword_rows_;
  platform::GObjectHandle<GtkListStore> topic_rows_;
  GtkWidget* topics_scroller_;
  gint64 pressed_at_ = 0;  // the last press on a row (monotonic time)
};

}  // namespace onebook::search
