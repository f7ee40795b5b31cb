// The main window's part of the About box: the About button shows the
// book's information, and the toolbar logo opens the book's logo address.
#include "about/about_memo.h"
#include "about/about_window.h"
#include "platform/desktop_open.h"
#include "viewer/main_window.h"

namespace onebook::viewer {

void TBB1::CreateAboutWindow() {
  if (!BB2_) BB2_ = std::make_unique<about::TBB2>(window_);
}

void TBB1::SpeedButton8Click() {
  CreateAboutWindow();
  std::vector<std::string> lines;
  for (const std::string& line : about::AboutMemoLines(settings_)) lines.push_back(encoding_.ToDisplay(line));
  // The Close button bears the search panel's close text (search key 5),
  // the window the About button's caption.
  BB2_->Fill(SpeedButton8.caption(), encoding_.ToDisplay(settings_.search_texts[4]), lines);
  BB2_->ShowModal();
}

void TBB1::Image1Click() {
  if (settings_.logoURL.empty()) return;
  platform::OpenWithShell(encoding_.ToDisplay(settings_.logoURL));
}

}  // namespace onebook::viewer
