#include "contents/contents_text.h"

#include <vector>

#include "archive/entry_format.h"
#include "contents/toc_node_data.h"
#include "text/ascii.h"

namespace onebook::contents {

ContentsTextError::ContentsTextError(size_t line, const std::string& problem)
    : std::runtime_error("contents.txt line " + std::to_string(line) + ": " + problem), line_(line) {}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kTabWidth = 8;

// The column the line's text starts at, and the text after the indentation.
struct Indented {
  size_t column = 0;
  std::string_view rest;
};

Indented SplitIndentation(std::string_view line) {
  Indented result;
  size_t i = 0;
  for (; i < line.size(); ++i) {
    if (line[i] == ' ')
      ++result.column;
    else if (line[i] == '\t')
      result.column = (result.column / kTabWidth + 1) * kTabWidth;
    else
      break;
  }
  result.rest = line.substr(i);
  return result;
}

// One node line: caption, and page name (empty when the node opens none).
struct NodeLine {
  std::string_view caption;
  std::string_view page;
};

NodeLine SplitNodeLine(size_t line_number, std::string_view text) {
  NodeLine node;
  size_t equals = text.rfind('=');
  if (equals == std::string_view::npos) {
    node.caption = text::TrimControlAndBlank(text);
    return node;
  }
  node.caption = text::TrimControlAndBlank(text.substr(0, equals));
  node.page = text::TrimControlAndBlank(text.substr(equals + 1));
  // "Caption =" with nothing after it is most likely a page name left out;
  // a node without a page is written without the "=".
  if (node.page.empty()) throw ContentsTextError(line_number, "no page name after \"=\"");
  if (node.page.size() > kMaxPageNameLength)
    throw ContentsTextError(line_number, "page name is longer than 255 bytes");
  return node;
}

void CheckPageExists(size_t line_number, std::string_view page, const PageExists& page_exists) {
  if (!page_exists) return;
  std::string_view without_fragment = page.substr(0, page.find('#'));
  if (!page_exists(without_fragment))
    throw ContentsTextError(line_number, "page \"" + std::string(without_fragment) + "\" is not in the book");
}

// An open level of indentation: its column and the last node put there.
struct OpenLevel {
  size_t column;
  ContentsNode* last;
};

// Finds where a line at `column` goes and adds its node there.
ContentsNode& PlaceNode(size_t line_number, size_t column, std::string_view caption,
                        std::vector<OpenLevel>& open, ContentsTree& tree) {
  // The first node sets the top level's indentation.
  if (open.empty()) {
    open.push_back({column, &tree.AppendTopLevel(std::string(caption))});
    return *open.back().last;
  }
  if (column > open.back().column) {
    open.push_back({column, &open.back().last->AppendChild(std::string(caption))});
    return *open.back().last;
  }
  while (!open.empty() && open.back().column > column) open.pop_back();
  if (open.empty() || open.back().column != column)
    throw ContentsTextError(line_number, "indentation matches no outer level");
  ContentsNode* parent = open.back().last->parent();
  open.back().last = parent != nullptr ? &parent->AppendChild(std::string(caption))
                                       : &tree.AppendTopLevel(std::string(caption));
  return *open.back().last;
}

}  // namespace

ContentsTree ParseContentsText(std::string_view text, const PageExists& page_exists) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  ContentsTree tree;
  std::vector<OpenLevel> open;
  size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    Indented indented = SplitIndentation(line);
    std::string_view content = text::TrimControlAndBlank(indented.rest);
    if (content.empty() || content.front() == '#') continue;

    NodeLine node_line = SplitNodeLine(line_number, content);
    if (!node_line.page.empty()) CheckPageExists(line_number, node_line.page, page_exists);
    ContentsNode& node = PlaceNode(line_number, indented.column, node_line.caption, open, tree);
    bool top_level = open.size() == 1;
    node.Level = static_cast<int32_t>(open.size() - 1);
    node.ImageIndex = top_level ? 0 : 2;
    node.StateIndex = -1;
    node.SelectedIndex = top_level ? 0 : 2;
    node.data = MakeTocNodeData(node_line.page);
  }
  return tree;
}

}  // namespace onebook::contents
