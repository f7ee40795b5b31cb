#include "archive/entry_format.h"

namespace onebook::archive {

// The only places the two markers are spelled out. Code reads them through
// the declarations in entry_format.h, so the compiler cannot fold their
// bytes into instructions, where they would stand in the viewer's image
// followed by whatever code comes next.
//
// The zero byte after each keeps them harmless: a lookup never matches the
// start marker here (its key ends in 0xB6), the entry scan skips the first
// start marker it meets, which is this one, and no stored name begins with
// a zero byte, so no end key ever matches the end marker here either.
extern const char kStartMarkerText[] = "#1!#";
extern const char kEndMarkerText[] = "!2!#";

}  // namespace onebook::archive
