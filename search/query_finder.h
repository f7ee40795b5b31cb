// Finds a query in page text as the all-pages search compares them: the
// page's letters A-Z read as a-z, every other byte as it stands. The page is
// searched where it lies, with no lower-cased copy made of it.
#pragma once

#include <string>
#include <string_view>

namespace onebook::search {

class QueryFinder {
 public:
  static constexpr size_t npos = std::string_view::npos;

  // `query` as NormalizeQuery gives it. A capital A-Z in it can never match,
  // as in a lower-cased copy of the page.
  explicit QueryFinder(std::string_view query);

  // Where the query first occurs in `text` with A-Z lowered: the same
  // position as a plain search of a lower-cased copy. An empty query is
  // found at 0.
  size_t Find(std::string_view text) const;
  bool In(std::string_view text) const { return Find(text) != npos; }

 private:
  bool MatchesAt(const char* text) const;

  std::string query_;
};

}  // namespace onebook::search
