// The toolbar's commands: Back, Next, Reload, Home, Stop, Print and Exit.
// Back and Next work in one of three ways, chosen by the book: they restart
// page turning, step through the contents, or follow the browser history.
#include "viewer/main_window.h"

namespace onebook::viewer {

void TBB1::SpeedButton1Click() {
  // Page turning is tested first: with it on, Back only resumes turning.
  if (settings_.options.turns_pages)
    Timer1.set_enabled(true);
  else if (settings_.options.back_next == settings::BackNextMode::kContentsOrder)
    listaBack();
  else if (CanGoBack)
    WebBrowser1().GoBack();
}

void TBB1::SpeedButton2Click() {
  if (settings_.options.turns_pages)
    Timer1.set_enabled(true);
  else if (settings_.options.back_next == settings::BackNextMode::kContentsOrder)
    listaNext();
  else if (CanGoForward)
    WebBrowser1().GoForward();
}

void TBB1::SpeedButton3Click() { WebBrowser1().Refresh(); }

void TBB1::SpeedButton4Click() {
  if (settings_.options.back_next == settings::BackNextMode::kContentsOrder) {
    // Home is the first contents node. Already selected, it stays so and
    // nothing is opened.
    TocPanel.TOCtree.Select(navigation::FirstNode(TocPanel.TOCtree.Items()));
    return;
  }
  WebBrowser1().Navigate(BaseLocation + settings_.HomePage);
}

void TBB1::SpeedButton5Click() {
  WebBrowser1().Stop();
  if (settings_.options.turns_pages) StopPageTurning();
}

void TBB1::SpeedButton7Click() { ExecDocumentCommand(false, kPrintPreviewCommand); }

void TBB1::SpeedButton9Click() { close(); }

}  // namespace onebook::viewer
