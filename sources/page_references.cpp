/*
 * Pulls addresses out of markup and style sheets, and turns an address into a path in the book.
 * PageReferences chooses the reader by the kind of page. The markup reader walks the scanner's
 * tokens and passes style elements and style attributes on to the style sheet reader, both adding
 * to one list in the order they meet the references. That list keeps repeats and does not judge
 * the addresses; ResolveReference and ReferencedPath do so afterwards, given the path of the file
 * that made the reference.
 */
#include "sources/page_references.h"

#include <algorithm>

#include "archive/entry_format.h"
#include "sources/markup_scanner.h"
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::sources {
namespace {

// Which attributes of which elements hold references.
struct ReferenceAttribute {
  // Compared without its prefix, so "svg:image" is found as "image".
  std::string_view element;
  // Compared with its prefix, which is why "xlink:href" has an entry of its own.
  std::string_view attribute;
};
constexpr ReferenceAttribute kReferenceAttributes[] = {
    {"a", "href"},         {"area", "href"},         {"link", "href"},     {"image", "href"},
    {"image", "xlink:href"}, {"img", "src"},          {"script", "src"},    {"iframe", "src"},
    {"frame", "src"},      {"embed", "src"},         {"source", "src"},    {"audio", "src"},
    {"video", "src"},      {"track", "src"},         {"input", "src"},     {"object", "data"},
    {"video", "poster"},   {"body", "background"},   {"table", "background"},
    {"td", "background"},  {"th", "background"},
};

// The url(...) and @import references of style sheet text.
void StyleSheetReferences(std::string_view css, std::vector<std::string>& out) {
  auto skip_spaces = [&](size_t i) {
    while (i < css.size() && text::IsMarkupSpace(css[i])) ++i;
    return i;
  };
  auto is_quote = [&](size_t i) { return i < css.size() && (css[i] == '"' || css[i] == '\''); };
  // Takes the quoted string starting at `i`; gives the position after it.
  auto take_quoted = [&](size_t i) {
    // Needs a quote at `i`. An unclosed string runs to the end of the text, and the min below
    // keeps the position within it.
    size_t close = css.find(css[i], i + 1);
    if (close == std::string_view::npos) close = css.size();
    out.emplace_back(css.substr(i + 1, close - i - 1));
    return std::min(css.size(), close + 1);
  };
  size_t i = 0;
  while (i < css.size()) {
    // Comments are stepped over first, so a url(...) inside one gives no reference.
    if (css.substr(i).starts_with("/*")) {
      size_t end = css.find("*/", i + 2);
      i = end == std::string_view::npos ? css.size() : end + 2;
    } else if (text::StartsWithIgnoringAsciiCase(css.substr(i), "url(")) {
      i = skip_spaces(i + 4);
      if (is_quote(i)) {
        i = take_quoted(i);
      } else {
        size_t close = css.find(')', i);
        if (close == std::string_view::npos) close = css.size();
        out.emplace_back(text::TrimControlAndBlank(css.substr(i, close - i)));
        // Stops on the ")", which the next round steps over. The trim drops blanks before it:
        // "url( a.png )" gives "a.png".
        i = close;
      }
    } else if (text::StartsWithIgnoringAsciiCase(css.substr(i), "@import")) {
      i = skip_spaces(i + 7);
      // In "@import url(x.css)" no quote follows; `i` then stands on "url(" and the next round
      // reads it.
      if (is_quote(i)) i = take_quoted(i);
    } else {
      ++i;
    }
  }
}

void MarkupReferences(std::string_view markup, std::vector<std::string>& out) {
  MarkupScanner scanner(markup);
  MarkupToken token;
  bool in_style = false;
  while (scanner.Next(token)) {
    if (token.kind == MarkupToken::Kind::kText) {
      if (in_style) StyleSheetReferences(token.text, out);
      continue;
    }
    // The scanner gives a style element's content as one text right after its start tag, so any
    // other tag can switch this off.
    in_style = token.kind == MarkupToken::Kind::kStartTag && token.name == "style" && !token.self_closing;
    if (token.kind != MarkupToken::Kind::kStartTag) continue;
    std::string_view element = LocalName(token.name);
    for (const MarkupAttribute& attribute : token.attributes) {
      if (attribute.name == "style") {
        // The scanner has already decoded the value, so quotes written as character references are
        // quotes here.
        StyleSheetReferences(attribute.value, out);
        continue;
      }
      for (const ReferenceAttribute& wanted : kReferenceAttributes) {
        if (wanted.element == element && wanted.attribute == attribute.name) {
          out.push_back(attribute.value);
          break;
        }
      }
    }
  }
}

}  // namespace

PageKind PageKindOf(std::string_view name) {
  // Pages with server-side includes come along from web sites; their
  // references are read like any page's.
  std::string extension = text::UpperCaseAscii(archive::EntryExtension(name));
  if (archive::IsWebPageName(name) || extension == ".SHTML") return PageKind::kMarkup;
  return extension == ".CSS" ? PageKind::kStyleSheet : PageKind::kOther;
}

std::vector<std::string> PageReferences(std::string_view bytes, PageKind kind) {
  std::vector<std::string> references;
  if (kind == PageKind::kMarkup) MarkupReferences(bytes, references);
  if (kind == PageKind::kStyleSheet) StyleSheetReferences(bytes, references);
  return references;
}

ReferenceTarget ResolveReference(std::string_view from_path, std::string_view reference) {
  std::string_view written = text::TrimControlAndBlank(reference);
  // A scheme of one letter is a drive: a path, which the book cannot hold.
  if (written.empty() || written.front() == '#' || written.starts_with("//") ||
      text::SchemeOf(written).size() > 1)
    return {};
  // The query and fragment are cut before decoding, because a decoded "#" belongs to the name:
  // "a%23b.htm#top" becomes "a#b.htm".
  std::string_view file_part = written.substr(0, written.find_first_of("?#"));
  if (file_part.empty()) return {};  // "?query": the page itself
  std::optional<std::string> path = ReferencedPath(from_path, text::PercentDecode(file_part));
  if (!path) return {ReferenceTarget::Kind::kOutside, {}};
  return {ReferenceTarget::Kind::kFile, std::move(*path)};
}

// Takes the name as it is, without cutting or decoding, so the caller does that first. A leading
// slash, in either form, starts at the book's root and leaves from_path out; other names start at
// its folder: "..\img\a.png" from "docs/p.htm" is joined as "docs/../img/a.png" and then
// normalized. No result means the path leads outside the book.
std::optional<std::string> ReferencedPath(std::string_view from_path, std::string_view name) {
  std::string slashed = text::ReplaceAll(name, "\\", "/");
  return text::NormalizePath(slashed.starts_with("/") ? slashed : text::FolderOf(from_path) + "/" + slashed);
}

}  // namespace onebook::sources
