#include "search/page_text.h"

#include "search/hit_context.h"
#include "text/ascii.h"
#include "text/case_folding.h"

namespace onebook::search {
namespace {

constexpr std::string_view kNoBreakSpace = "\u00a0";

// Case folded, every no-break space a blank, runs of blanks one space.
std::string Folded(std::string_view text) {
  std::string spaced;
  spaced.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kNoBreakSpace.size()) == kNoBreakSpace) {
      spaced += ' ';
      i += kNoBreakSpace.size() - 1;
    } else {
      spaced += text[i];
    }
  }
  return text::CollapseWhiteSpace(text::FoldCase(spaced));
}

}  // namespace

std::string SearchText(std::string_view page, std::string_view name) { return Folded(ReadableText(page, name)); }

std::string SearchTextQuery(std::string_view typed) { return Folded(text::TrimControlAndBlank(typed)); }

}  // namespace onebook::search
