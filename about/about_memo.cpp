/*
 * Builds the About box's text from the settings, skipping empty fields: with only an author set,
 * the lines are "", the author, "".
 */
#include "about/about_memo.h"

namespace onebook::about {

std::vector<std::string> AboutMemoLines(const settings::BookSettings& settings) {
  std::vector<std::string> lines{""};
  for (const std::string* value : {&settings.BookTitle, &settings.BookNumber, &settings.author, &settings.web,
                                   &settings.email, &settings.about}) {
    if (value->empty()) continue;
    lines.push_back(*value);
    lines.emplace_back();
  }
  return lines;
}

}  // namespace onebook::about
