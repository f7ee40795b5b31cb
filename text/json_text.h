// Text written into JSON, for the answers the book's web page reads.
#pragma once

#include <string>
#include <string_view>

namespace onebook::text {

// `utf8` as one JSON string, quotes included. Every byte that is not part
// of well-formed UTF-8 becomes U+FFFD, so that a name in any code page
// still gives valid JSON; control characters, '"' and '\' are escaped, and
// so are '<', '>' and '&' and the two line separators JavaScript once
// refused, so that the text cannot end a script it is pasted into.
std::string JsonString(std::string_view utf8);

}  // namespace onebook::text
