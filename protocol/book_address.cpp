#include "protocol/book_address.h"

#include "text/ascii.h"

namespace onebook::protocol {
namespace {

constexpr std::string_view kHttpScheme = "http:";

}  // namespace

bool IsBookAddress(std::string_view address) { return text::StartsWithIgnoringAsciiCase(address, kBookAddress); }

std::string ToViewerAddress(std::string_view webkit_uri) {
  const std::string viewer_scheme = std::string(kViewerScheme) + ":";
  if (!text::StartsWithIgnoringAsciiCase(webkit_uri, viewer_scheme)) return std::string(webkit_uri);
  return std::string(kHttpScheme) + std::string(webkit_uri.substr(viewer_scheme.size()));
}

std::string ToWebKitAddress(std::string_view address) {
  // Everything after "http:" is kept, so host, path, query and fragment
  // reach the viewer as the page wrote them.
  if (!IsBookAddress(address)) return std::string(address);
  return std::string(kViewerScheme) + ":" + std::string(address.substr(kHttpScheme.size()));
}

}  // namespace onebook::protocol
