// Small pages the viewer shows in place of one it cannot show: a page the
// book does not hold, an entry that cannot be read. Each is a whole HTML
// document in UTF-8, in the viewer's own words; every name in it is
// escaped, so that no name of the book's choosing turns into markup.
#pragma once

#include <string>
#include <string_view>

namespace onebook::protocol {

// Says that the book holds no page named `name`.
std::string MissingPageNotice(std::string_view name);

// Says that the book's entry `name` `problem` ("cannot be inflated"), with
// the error's text `detail` as `source` ("zlib", or empty) gave it.
std::string UnreadableEntryNotice(std::string_view name, std::string_view problem, std::string_view source,
                                  std::string_view detail);

}  // namespace onebook::protocol
