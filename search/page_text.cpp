#include "search/page_text.h"

#include "search/hit_context.h"
#include "text/ascii.h"
#include "text/case_folding.h"

namespace onebook::search {
namespace {

constexpr std::string_view kNoBreakSpace = "\u00a0";

// Case folded, every no-break space a blank, runs of blanks one space.
std::string Folded(std::string_view text) {
  return text::CollapseWhiteSpace(text::FoldCase(text::ReplaceAll(text, kNoBreakSpace, " ")));
}

}  // namespace

std::string SearchText(std::string_view page, std::string_view name) { return Folded(ReadableText(page, name)); }

std::string SearchTextQuery(std::string_view typed) { return Folded(text::TrimControlAndBlank(typed)); }

}  // namespace onebook::search
