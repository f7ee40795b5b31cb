#include "archive/entry_format.h"

namespace onebook::archive {

// The only place the start marker is spelled out. The zero byte after it
// keeps a lookup from ever matching this copy, and the entry scan skips the
// first marker it meets, which is this one.
extern const char kStartMarkerText[] = "#1!#";

}  // namespace onebook::archive
