// The text of the About box: the book's own information, line by line.
// Nothing here touches the display.
#pragma once

#include <string>
#include <vector>

#include "settings/book_settings.h"

namespace onebook::about {

// The memo's lines, as the book's bytes: one empty line, then for each of
// title, book number, author, web address, e-mail address and free text
// that is not empty, the value followed by one empty line. Values are shown
// as written, with no label.
std::vector<std::string> AboutMemoLines(const settings::BookSettings& settings);

}  // namespace onebook::about
