/*
 * Turns a sitemap's keywords, a flat list of items with depths, into an HTML page of nested lists
 * and into the entry for the viewer's index. Both leave out topics with an empty address and turn
 * "\" into "/", so they link to the same places. The page escapes names, titles and addresses as
 * it writes them, while the entry hands them to the encoder unescaped. The page's own name is
 * chosen separately, against the names already taken.
 */
#include "sources/keyword_index.h"

#include <algorithm>

#include "search/keyword_list.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

std::string Link(std::string_view local, std::string_view label) {
  return "<a href=\"" + text::EscapeHtml(text::ReplaceAll(local, "\\", "/")) + "\">" + text::EscapeHtml(label) + "</a>";
}

// One keyword: linked itself when it has one topic, followed by its
// topics' links when it has more.
std::string KeywordLine(const SitemapItem& item) {
  std::vector<const SitemapTopic*> topics;
  for (const SitemapTopic& topic : item.topics)
    if (!topic.local.empty()) topics.push_back(&topic);
  if (topics.size() == 1) return Link(topics.front()->local, item.name);
  std::string line = text::EscapeHtml(item.name);
  for (size_t i = 0; i < topics.size(); ++i) {
    const SitemapTopic& topic = *topics[i];
    // A topic without a title shows its place among the linked topics, counted from 1: "Setup" and
    // an untitled topic give "Install: Setup, 2".
    line += (i == 0 ? ": " : ", ") + Link(topic.local, topic.title.empty() ? std::to_string(i + 1) : topic.title);
  }
  return line;
}

}  // namespace

std::string KeywordIndexPageName(const std::set<std::string>& taken_names) {
  std::set<std::string> taken;
  for (const std::string& name : taken_names) taken.insert(text::UpperCaseAscii(name));
  std::string name = "keyword-index.htm";
  for (int n = 2; taken.count(text::UpperCaseAscii(name)) != 0; ++n)
    name = "keyword-index-" + std::to_string(n) + ".htm";
  return name;
}

std::string KeywordIndexPage(const std::vector<SitemapItem>& items) {
  std::string caption = text::EscapeHtml(kKeywordIndexCaption);
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + caption +
      "</title>\n<style>body{font-family:sans-serif;margin:1em 2em}ul{list-style:none;padding-left:1.5em}"
      "li{margin:.2em 0}</style></head>\n<body><h1>" + caption + "</h1>\n";
  // The depth of the item whose <li> is open; -1 before the first.
  long open = -1;
  for (const SitemapItem& item : items) {
    // An item goes at most one level below the one before it, since a deeper jump would need a
    // list with no item around it: depths 0, 2, 1 are placed at 0, 1, 1.
    long depth = std::min(static_cast<long>(item.depth), open + 1);
    if (depth == open + 1) {
      page += "<ul>\n";
    } else {
      page += "</li>\n";
      // Going from depth 2 to 0 closes two lists here and leaves the top one open for the new
      // item.
      for (; open > depth; --open) page += "</ul></li>\n";
    }
    page += "<li>" + KeywordLine(item);
    open = depth;
  }
  if (open >= 0) {
    page += "</li>\n";
    for (; open > 0; --open) page += "</ul></li>\n";
    page += "</ul>\n";
  }
  return page + "</body></html>\n";
}

std::string KeywordEntry(const std::vector<SitemapItem>& items) {
  std::vector<search::Keyword> keywords;
  keywords.reserve(items.size());
  for (const SitemapItem& item : items) {
    search::Keyword keyword{item.depth, item.name, {}, {}};
    for (const SitemapTopic& topic : item.topics)
      if (!topic.local.empty()) keyword.topics.push_back({topic.title, text::ReplaceAll(topic.local, "\\", "/")});
    keywords.push_back(std::move(keyword));
  }
  return search::EncodeKeywords(keywords);
}

}  // namespace onebook::sources
