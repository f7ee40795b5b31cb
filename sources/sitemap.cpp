/*
 * Flattens the nested lists of a sitemap into items in document order, with nesting kept only as a
 * depth number. One pass over the tags holds three pieces of state: the count of open lists, the
 * object being read, and a title waiting for its target. List, item and object tags close the open
 * object, and parameters fill it.
 */
#include "sources/sitemap.h"

#include <optional>

#include "sources/markup_scanner.h"
#include "sources/outline.h"
#include "text/ascii.h"

namespace onebook::sources {

std::vector<SitemapItem> ReadSitemap(std::string_view markup) {
  std::vector<SitemapItem> items;
  size_t open_lists = 0;
  std::optional<SitemapItem> item;  // the object being read
  std::string pending_title;        // a "Name" waiting for its "Local"
  auto finish = [&] {
    // An object that gave neither a name nor a topic is dropped without using up room in the
    // outline.
    if (item && (!item->name.empty() || !item->topics.empty())) {
      CheckRoomForOutlineItem(items.size());
      items.push_back(std::move(*item));
    }
    item.reset();
  };

  MarkupScanner scanner(markup);
  MarkupToken token;
  while (scanner.Next(token)) {
    if (token.kind == MarkupToken::Kind::kText) continue;
    bool start = token.kind == MarkupToken::Kind::kStartTag;
    if (token.name == "ul" || token.name == "li") {
      finish();
      if (token.name == "ul") {
        if (start) ++open_lists;
        else if (open_lists > 0) --open_lists;
      }
    } else if (token.name == "object") {
      finish();
      if (start && text::EqualIgnoringAsciiCase(token.Attribute("type").value_or(""), "text/sitemap")) {
        item.emplace();
        // Inside two open lists the depth is 2 - 1 = 1; an object outside any list gets 0, not a
        // wrapped-around value.
        item->depth = open_lists > 0 ? open_lists - 1 : 0;
        pending_title.clear();
      }
    } else if (token.name == "param" && start && item) {
      std::string_view name = text::TrimControlAndBlank(token.Attribute("name").value_or(""));
      std::string value(text::TrimControlAndBlank(token.Attribute("value").value_or("")));
      if (text::EqualIgnoringAsciiCase(name, "Name") || text::EqualIgnoringAsciiCase(name, "Keyword")) {
        // "Setup", then "Windows" with Local "w.htm", gives item "Setup" with topic {"Windows",
        // "w.htm"}. A later "Keyword" is ignored.
        if (item->name.empty()) item->name = std::move(value);
        else if (text::EqualIgnoringAsciiCase(name, "Name")) pending_title = std::move(value);
      } else if (text::EqualIgnoringAsciiCase(name, "Local")) {
        item->topics.push_back({std::move(pending_title), std::move(value)});
        // A moved-from string has no specified value, so it is emptied before the next "Local" can
        // take it as its title.
        pending_title.clear();
      }
    }
  }
  finish();
  return items;
}

}  // namespace onebook::sources
