// Books with contents and reading windows for the tests of the contents
// panel, the toolbar's commands, page turning and the input filter.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archive/book_image.h"
#include "contents/contents_text.h"
#include "contents/contents_writer.h"
#include "contents/toc_node_data.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/main_window.h"

namespace onebook::testing {

// An option string of 34 "0"s with the given positions (from 1) changed.
inline std::string Options(const std::map<size_t, char>& changed) {
  std::string options(34, '0');
  for (const auto& [position, value] : changed) options[position - 1] = value;
  return options;
}

// A book in memory mode: settings with the option string, the home page
// index.htm and `more_settings`; contents.txt text as its contents entry
// (none when empty); then the pages.
inline archive::BookImage ReadingBook(const std::string& options, const std::string& contents_text,
                                      std::vector<std::pair<std::string, std::string>> pages,
                                      const std::string& more_settings = "") {
  std::vector<std::pair<std::string, std::string>> entries = {
      {"XSE1.MRVC", "[cSettings]\r\nDATA=" + options + "\r\nhome=index.htm\r\n" + more_settings}};
  if (!contents_text.empty())
    entries.emplace_back("XTOC.MRVC", contents::WriteContentsStream(contents::ParseContentsText(contents_text, {})));
  for (auto& page : pages) entries.push_back(std::move(page));
  return archive::BookImage::FromBytes(Book(entries));
}

// The viewer window, created and shown as the viewer does, recording the
// documents that complete while keeping the window's own handler.
struct ReadingWindow {
  explicit ReadingWindow(const archive::BookImage& book)
      : window(book, "", ExtensionFolder()) {
    auto& browser = window.WebBrowser1();
    browser.DocumentComplete = [this, own = browser.DocumentComplete](const std::string& url) {
      completed.push_back(url);
      own(url);
    };
    window.FormCreate();
    window.show();
  }
  bool WaitForPages(size_t count, double seconds = 10) {
    return PumpUntil([&] { return completed.size() >= count; }, seconds);
  }
  // Waits until the page shown is http://ebook/ + `name` and has completed.
  bool WaitForPage(const std::string& name, double seconds = 10) {
    return PumpUntil([&] {
      return !completed.empty() && completed.back() == "http://ebook/" + name && !window.WebBrowser1().Busy();
    }, seconds);
  }
  // Waits until the view shows `address`, exactly, and has loaded it.
  bool Shows(const std::string& address, double seconds = 10) {
    return PumpUntil([&] { return window.WebBrowser1().LocationURL() == address && !window.WebBrowser1().Busy(); },
                     seconds);
  }
  std::string Script(const std::string& script) { return EvaluateScript(window.WebBrowser1().web_view(), script); }
  std::string Shown() { return window.WebBrowser1().LocationURL(); }
  const contents::ContentsNode* Node(const std::string& caption) const {
    const contents::ContentsNode* found = nullptr;
    contents::ForEachNodeInContentsOrder(window.TocPanel.TOCtree.Items(), [&](size_t, const contents::ContentsNode& node) {
      if (node.caption == caption) found = &node;
    });
    return found;
  }
  std::string SelectedCaption() const {
    const contents::ContentsNode* node = window.TocPanel.TOCtree.Selected();
    return node ? node->caption : "(none)";
  }

  viewer::TBB1 window;
  std::vector<std::string> completed;
};

}  // namespace onebook::testing
