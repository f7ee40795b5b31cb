#include "search/page_search.h"

#include <cstdint>
#include <cstring>

#include "archive/entry_format.h"

namespace onebook::search {
namespace {

// Copies `page` into `lowered` with the letters A-Z lowered. The buffer is
// reused from page to page, so a search allocates for the largest page only.
void LowerInto(std::string& lowered, std::string_view page) {
  lowered.resize(page.size());
  for (size_t i = 0; i < page.size(); ++i) {
    char c = page[i];
    lowered[i] = static_cast<unsigned char>(c - 'A') < 26 ? static_cast<char>(c + ('a' - 'A')) : c;
  }
}

// Positions counted from 1, 0 for absent, as the caption rule is stated.
int64_t PositionFromOne(std::string_view text, std::string_view needle) {
  size_t at = text.find(needle);
  return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

std::string CaptionFromLowered(std::string_view page, std::string_view lowered,
                               std::string_view name) {
  int64_t open = PositionFromOne(lowered, "<title>");
  int64_t close = PositionFromOne(lowered, "</title>");
  if (close == 0) return std::string(name);
  // Without "<title>" (open == 0) this takes the text from the 7th byte up
  // to the byte before "</title>"; with "</title>" first it is empty.
  int64_t length = close - open - 7;
  if (length <= 0) return {};
  auto first = static_cast<size_t>(open + 6);
  return std::string(archive::TrimControlAndBlank(page.substr(first, static_cast<size_t>(length))));
}

}  // namespace

std::string NormalizeQuery(std::string_view typed) {
  return std::string(archive::TrimControlAndBlank(archive::LowerCaseAscii(typed)));
}

bool IsSearchablePage(std::string_view name) {
  std::string_view extension = archive::EntryExtension(name);
  return extension == ".HTM" || extension == ".HTML" || extension == ".TXT";
}

std::string PageCaption(std::string_view page, std::string_view name) {
  return CaptionFromLowered(page, archive::LowerCaseAscii(page), name);
}

void SearchAllPages(const archive::BookImage& book, std::string_view query,
                    const std::function<void(const PageMatch&)>& found,
                    const std::function<void()>& before_entry) {
  if (query.empty()) return;
  std::string lowered;
  book.ForEachEntryName([&](std::string_view name) {
    if (before_entry) before_entry();
    if (!IsSearchablePage(name)) return;
    std::string page = book.FindEntry(name);
    LowerInto(lowered, page);
    if (memmem(lowered.data(), lowered.size(), query.data(), query.size()) == nullptr) return;
    found(PageMatch{std::string(name), CaptionFromLowered(page, lowered, name)});
  });
}

}  // namespace onebook::search
