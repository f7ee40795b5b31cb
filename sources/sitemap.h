// The sitemap files of an HTML Help project: the contents file (.hhc) and
// the index file (.hhk). Both are HTML whose nested <UL> lists hold items
// written as
//
//   <LI><OBJECT type="text/sitemap">
//         <param name="Name" value="Caption">
//         <param name="Local" value="folder\page.htm#part">
//       </OBJECT>
//
// An index item may name several topics: after its keyword, each further
// "Name" titles the "Local" that follows it. Some generators write an index
// item's keyword as "Keyword" instead of "Name".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace onebook::sources {

struct SitemapTopic {
  std::string title;  // empty when none was written
  std::string local;  // as written, character references decoded
};

struct SitemapItem {
  size_t depth = 0;  // how many lists enclose the item, less one
  std::string name;  // the first "Name" (or "Keyword"), references decoded
  std::vector<SitemapTopic> topics;
};

// The items of a sitemap in the order they stand. Objects of any other
// type (the "text/site properties" of the file) and other parameters
// ("URL", "See Also", "ImageNumber", ...) are passed over; an object left open ends where the
// next item or list begins. Throws SourceError past kMaxOutlineItems items
// (outline.h).
std::vector<SitemapItem> ReadSitemap(std::string_view markup);

}  // namespace onebook::sources
