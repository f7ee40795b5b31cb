// The words around a search hit, for a result's tooltip: what a page says
// where the query stands, as the reader will see it, not its markup.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "search/page_text.h"

namespace onebook::search {

// The text a reader sees of a page (UTF-8): tags and comments removed, and
// with them the head (title included), scripts and styles; a block element
// (a paragraph, a list item, a cell, a line break ...) parts words as the
// browser would; character references decoded; runs of white space one
// blank.
std::string PageText(std::string_view page);

// The text a reader sees of the entry `name`: PageText for a web page
// (archive::IsWebPageName); a plain-text page is shown as written, its
// white space collapsed.
std::string ReadableText(std::string_view page, std::string_view name);

// About how many characters a result's words around its hit take.
inline constexpr std::size_t kSnippetWidth = 80;

struct HitContext {
  std::string before;  // "…" in front when the text goes on before it
  std::string hit;     // the hit as the page writes it; empty: no hit in the text
  std::string after;   // "…" at the end when the text goes on after it
};

// About `width` characters of `text` (ReadableText) around the first
// occurrence of `query` (UTF-8; found as the search finds it: letter case
// folded, white space in it matching any run of blanks), cut at word
// boundaries where one is near. A query that the page holds in its markup
// only (in a tag, the title, a script) has no hit in the text: the start of
// the text is given instead.
HitContext TextAroundFirstHit(std::string_view text, std::string_view query, std::size_t width = kSnippetWidth);

// The same around a hit already found (FindFolded); without one, the start
// of the text.
HitContext TextAroundHit(std::string_view text, std::optional<TextHit> hit, std::size_t width = kSnippetWidth);

// `context` with at most about `characters` of the words before its hit,
// the last ones, from a word's start where one is near: for a line too
// narrow for the whole, where the hit must stay in sight.
HitContext WithShortLead(HitContext context, std::size_t characters);

}  // namespace onebook::search
