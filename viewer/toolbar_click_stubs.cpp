// Toolbar clicks whose commands are not in this viewer yet: they do nothing.
#include "viewer/main_window.h"

namespace onebook::viewer {

void TBB1::SpeedButton6Click() {}

}  // namespace onebook::viewer
