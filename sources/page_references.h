// The references a page of a book makes to other files of the book, and
// where each one leads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace onebook::sources {

// How references are read from a file, told by its name's extension.
enum class PageKind {
  kOther,       // holds no references we read
  kMarkup,      // .htm .html .xhtml .xht .shtml
  kStyleSheet,  // .css
};
PageKind PageKindOf(std::string_view name);

// Every reference the file makes, as written (character references
// decoded), in the order they stand:
//   markup       href of a, area, link and (SVG) image, xlink:href of
//                image; src of img, script, iframe, frame, embed, source,
//                audio, video, track and input; data of object; poster of
//                video; background of body, table, td and th; and what
//                style sheets inside the page refer to (<style> and style
//                attributes);
//   style sheet  url(...) and @import "...".
std::vector<std::string> PageReferences(std::string_view bytes, PageKind kind);

// Where a reference made by the file `from_path` (a "/"-separated path from
// the book's root) leads.
struct ReferenceTarget {
  enum class Kind {
    kNotChecked,  // another scheme, "//host", only a fragment, or empty
    kFile,        // `path` names the file meant
    kOutside,     // ".." climbs above the book's root
  };
  Kind kind = Kind::kNotChecked;
  // For kFile: "/"-separated, from the book's root, with the query and
  // fragment removed, %XX decoded, "\" read as "/", "." and ".." applied.
  std::string path;
};
ReferenceTarget ResolveReference(std::string_view from_path, std::string_view reference);

// The file `name` names (a reference's file part, decoded as far as wanted)
// when the file `from_path` makes it: "\" read as "/", joined to that file's
// folder unless it starts with "/", "." and ".." applied. Nothing when ".."
// climbs above the book's root.
std::optional<std::string> ReferencedPath(std::string_view from_path, std::string_view name);

}  // namespace onebook::sources
