/*
 * Turns keyword lists into text and back, and answers which keywords begin with a typed prefix.
 * ForBook uses the parsed entry when there is one and otherwise makes a keyword from each
 * searchable page's caption. Both ways end in the constructor, which sorts folded copies of the
 * texts beside their keyword numbers; Narrow searches those copies and returns the numbers.
 */
#include "search/keyword_list.h"

#include <algorithm>
#include <charconv>

#include "archive/entry_format.h"
#include "search/page_search.h"
#include "search/page_text.h"
#include "text/ascii.h"

namespace onebook::search {
namespace {

constexpr std::string_view kFirstLine = "onebook keywords 1";
// The deepest a keyword may stand; deeper lines are passed over.
constexpr size_t kMaxDepth = 64;

// A value on one line and in one field.
std::string OneField(std::string_view value) {
  std::string field(value);
  for (char& c : field)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return field;
}

}  // namespace

std::string EncodeKeywords(const std::vector<Keyword>& keywords) {
  std::string out(kFirstLine);
  out += '\n';
  size_t open = 0;  // how deep the next keyword may stand
  for (const Keyword& keyword : keywords) {
    if (keyword.depth > kMaxDepth) continue;
    // Depths 0, 3 are written as 0, 1, since Parse passes over a line more than one level below
    // the last.
    const size_t depth = std::min(keyword.depth, open);
    out += std::to_string(depth) + '\t' + OneField(keyword.text);
    for (const KeywordTopic& topic : keyword.topics) out += '\t' + OneField(topic.title) + '\t' + OneField(topic.page);
    out += '\n';
    open = depth + 1;
  }
  return out;
}

KeywordList::KeywordList(std::vector<Keyword> keywords) : keywords_(std::move(keywords)) {
  folded_.reserve(keywords_.size());
  for (size_t i = 0; i < keywords_.size(); ++i)
    folded_.emplace_back(FoldedText(keywords_[i].text), static_cast<uint32_t>(i));
  // Pairs compare by text, then by number, so keywords with equal texts keep their list order.
  std::sort(folded_.begin(), folded_.end());
}

std::optional<KeywordList> KeywordList::Parse(std::string_view entry) {
  std::vector<std::string> lines;
  text::SplitString(entry, "\n", lines, false);
  if (lines.empty() || text::TrimControlAndBlank(lines[0]) != kFirstLine) return std::nullopt;
  std::vector<Keyword> keywords;
  std::vector<std::string> parents;  // by depth: the last keyword's text
  std::vector<std::string> fields;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.ends_with('\r')) line.remove_suffix(1);
    text::SplitString(line, "\t", fields, true);
    // Depth and text make two fields and each topic adds two: one topic gives 4, while 5 means a
    // title without its page.
    if (fields.size() < 2 || fields.size() % 2 != 0) continue;
    Keyword keyword;
    auto [end, error] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), keyword.depth);
    // The number must fill its field, so "1x" is refused. A refused line leaves the parents as
    // they were.
    if (error != std::errc() || end != fields[0].data() + fields[0].size() || keyword.depth > parents.size())
      continue;
    keyword.text = fields[1];
    if (keyword.depth > 0) keyword.parent = parents[keyword.depth - 1];
    for (size_t f = 2; f + 1 < fields.size(); f += 2) keyword.topics.push_back({fields[f], fields[f + 1]});
    // Cutting drops the previous sibling and all deeper levels, so after depths 0, 1, 0 a line of
    // depth 2 finds no parent and is passed over.
    parents.resize(keyword.depth);
    parents.push_back(keyword.text);
    keywords.push_back(std::move(keyword));
  }
  return KeywordList(std::move(keywords));
}

KeywordList KeywordList::ForBook(const archive::BookImage& book, const settings::BookTextEncoding& encoding) {
  // An entry with a good first line but no readable keyword still counts, and gives an empty list
  // rather than the titles.
  if (std::optional<KeywordList> list = Parse(book.FindEntry(archive::kKeywordsEntry))) return std::move(*list);
  std::vector<Keyword> titles;
  std::string buffer;
  book.ForEachDistinctEntryName([&](std::string_view name) {
    if (!IsSearchablePage(name)) return;
    PageMatch page{std::string(name), PageCaption(book.FindEntry(name, buffer), name), false, {}};
    std::string title = ShownCaption(page, encoding);
    if (text::TrimControlAndBlank(title).empty()) title = encoding.ToDisplay(name);
    titles.push_back({0, std::move(title), {}, {{"", std::string(name)}}});
  });
  return KeywordList(std::move(titles));
}

std::vector<size_t> KeywordList::Narrow(std::string_view typed) const {
  const std::string prefix = SearchTextQuery(typed);
  // Texts sharing a prefix are neighbours in sorted order: among "cab", "car", "cart", "cat", the
  // prefix "car" starts at the second and stops at "cat".
  auto first = std::lower_bound(folded_.begin(), folded_.end(), prefix,
                                [](const auto& entry, const std::string& p) { return entry.first < p; });
  std::vector<size_t> found;
  for (auto at = first; at != folded_.end() && at->first.starts_with(prefix); ++at) found.push_back(at->second);
  return found;
}

}  // namespace onebook::search
