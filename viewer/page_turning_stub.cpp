// Placeholder until the page-turning timer joins the main window: closing
// calls StopPageTurning() before it takes the bookmark.
#include "viewer/main_window.h"

namespace onebook::viewer {

void TBB1::StopPageTurning() {}

}  // namespace onebook::viewer
