// Automatic page turning: every tick of Timer1 goes to the next page in
// contents order. Stop and closing switch it off; Back and Next on again.
#include "viewer/main_window.h"

namespace onebook::viewer {

void TBB1::ConnectPageTurning() {
  Timer1.OnTimer = [this] { Timer1Timer(); };
}

void TBB1::Timer1Timer() { listaNext(); }

void TBB1::StopPageTurning() { Timer1.set_enabled(false); }

}  // namespace onebook::viewer
