// Toolbar clicks whose commands are not in this viewer yet: they do nothing.
#include "viewer/main_window.h"

namespace onebook::viewer {

void TBB1::SpeedButton1Click() {}
void TBB1::SpeedButton2Click() {}
void TBB1::SpeedButton3Click() {}
void TBB1::SpeedButton4Click() {}
void TBB1::SpeedButton5Click() {}
void TBB1::SpeedButton6Click() {}
void TBB1::SpeedButton7Click() {}
void TBB1::SpeedButton9Click() {}
void TBB1::SpeedButton12Click() {}

}  // namespace onebook::viewer
