// Stand-ins for toolbar commands built on another branch, so that the link
// commands that raise them can be built and tried here. Each does the least
// its command stands for; the real handlers replace this file.
#include "viewer/main_window.h"

namespace onebook::viewer {

void TBB1::SpeedButton7Click() { WebBrowser1().ExecDocumentCommand(CommandGroup::kNone, kPrintPreviewCommand); }

void TBB1::SpeedButton9Click() { close(); }

void TBB1::SpeedButton10Click() {
  Panel2.hide();
  TocPanel.hide();
  SearchPanel.hide();
}

void TBB1::SpeedButton12Click() {
  TocPanel.show();
  SearchPanel.hide();
  Splitter1.show();
  Panel2.show();
}

}  // namespace onebook::viewer
