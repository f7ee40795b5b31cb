/*
 * Judges requests by who made them and which address they name, keeping no state between calls.
 * Four of the tests rest on IsBookOwnPage, so a change there shifts windows, frames, reads and
 * bookmarks together. The origin string serves both as a value for answers and as the one
 * MayReadBook compares with.
 */
#include "navigation/request_origin.h"

#include "navigation/link_commands.h"
#include "protocol/book_address.h"
#include "text/address_text.h"
#include "text/ascii.h"

namespace onebook::navigation {

bool ComesFromTheBook(const NavigationRequester& requester) {
  if (requester.viewer) return true;
  // A reported click counts for nothing unless the book's page is shown. With that page shown and
  // outside_frames set, an unclicked navigation gives false and a clicked one true.
  if (requester.history || !requester.shown_page_is_book) return false;
  return requester.book_click || !requester.outside_frames;
}

bool IsOutsideDocument(std::string_view address, std::string_view base_location) {
  return !IsBookOwnPage(address, base_location) && address != "about:blank" && address != "about:srcdoc";
}

bool OpensInTheView(std::string_view address, std::string_view base_location, bool from_book) {
  if (!from_book) return false;
  if (IsBookOwnPage(address, base_location)) return true;
  std::string scheme = text::LowerCaseAscii(text::SchemeOf(address));
  return scheme == "http" || scheme == "https";
}

bool MayReadBook(std::string_view origin, std::string_view referer, std::string_view base_location) {
  // An opaque origin is sent as the text "null", which is not empty and so is refused here.
  if (!origin.empty() && origin != BookOrigin()) return false;
  return referer.empty() || IsBookOwnPage(protocol::ToViewerAddress(referer), base_location);
}

std::string BookLoadRules() {
  // The filter's patterns know no alternation: one rule per way of writing
  // the book's addresses, each naming every kind of frame the book owns.
  const std::string book_schemes[] = {"^" + std::string(protocol::kViewerScheme) + ":",
                                      "^" + std::string(protocol::kBookAddress)};
  std::string owners;
  for (const std::string& pattern : book_schemes) owners += "\"" + pattern + "\",";
  owners += "\"^file:\"";
  std::string rules = "[";
  for (const std::string& pattern : book_schemes) {
    // Before the first rule the text is just "[", so a size above 1 means a comma is due.
    if (rules.size() > 1) rules += ",";
    rules += "{\"trigger\":{\"url-filter\":\"" + pattern + "\",\"unless-frame-url\":[" + owners +
             "],\"resource-type\":[\"image\",\"style-sheet\",\"script\",\"font\",\"raw\",\"svg-document\","
             "\"media\",\"ping\",\"fetch\",\"websocket\",\"other\"]},\"action\":{\"type\":\"block\"}}";
  }
  return rules + "]";
}

std::string BookOrigin() { return std::string(protocol::kViewerScheme) + "://" + std::string(protocol::kBookHost); }

bool IsBookmarkable(std::string_view address, std::string_view base_location) {
  return IsBookOwnPage(address, base_location) && !DecideLinkAddress(address).is_command;
}

}  // namespace onebook::navigation
