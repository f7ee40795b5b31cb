// The text a search looks in: what a reader sees of a page, in a form in
// which a query typed in any letter case, with any spacing, finds it.
#pragma once

#include <string>
#include <string_view>

namespace onebook::search {

// The text a reader sees of the entry `name` (ReadableText, hit_context.h:
// tags, comments, the head, scripts and styles gone, character references
// decoded, a block boundary a blank), with letter case folded as Unicode's
// simple case folding does and every run of blanks, no-break spaces
// included, one space.
std::string SearchText(std::string_view page, std::string_view name);

// A typed query in the same form, its ends trimmed; empty when nothing is
// left to search for.
std::string SearchTextQuery(std::string_view typed);

}  // namespace onebook::search
