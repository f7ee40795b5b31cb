// The book's own addresses. Pages, links and the viewer speak of a page as
// "http://ebook/NAME". WebKit refuses handlers for "http", so underneath the
// book is served in a scheme of the viewer's own ("ebook:"); the web view's
// edges translate between the two forms with the functions here.
#pragma once

#include <string>
#include <string_view>

namespace onebook::protocol {

// BaseLocation in memory mode: every page address is this followed by an
// entry name. Addresses are matched against it with ASCII letters folded.
inline constexpr std::string_view kBookAddress = "http://ebook/";
// The scheme and the host part of kBookAddress.
inline constexpr std::string_view kBookScheme = kBookAddress.substr(0, 4);
inline constexpr std::string_view kBookHost = kBookAddress.substr(7, 5);
static_assert(kBookScheme == "http" && kBookHost == "ebook");
// The scheme WebKit serves the book under.
inline constexpr std::string_view kViewerScheme = "ebook";

// True when `address` begins with kBookAddress, ASCII letters compared
// without regard to case.
bool IsBookAddress(std::string_view address);

// "ebook://..." (what WebKit loads) <-> "http://ebook/..." (what the viewer
// and the book's pages say). Other addresses pass unchanged.
std::string ToViewerAddress(std::string_view webkit_uri);
std::string ToWebKitAddress(std::string_view address);

}  // namespace onebook::protocol
