// The page sequence on the window: Next and Back move the contents tree's
// selection, and each change of selection opens its page. What to select
// is decided in page_sequence.cpp.
#include "viewer/main_window.h"

namespace onebook::viewer {

void TBB1::listaNext() { StepThroughContents(navigation::PageStep::kNext); }

void TBB1::listaBack() { StepThroughContents(navigation::PageStep::kBack); }

void TBB1::StepThroughContents(navigation::PageStep step) {
  if (TocPanel.TOCtree.Items().empty()) return;
  // From the page shown, which links may have changed since the tree's
  // selection was last set.
  SyncContentsSelection();
  for (const contents::ContentsNode* node : navigation::SelectionsForStep(TocPanel.TOCtree.Items(), TocPanel.TOCtree.Selected(), step))
    TocPanel.TOCtree.Select(node);
}

void TBB1::SyncContentsSelection() {
  try {
    bool folder_mode = settings_.options.serving == settings::ServingMode::kBookFolder;
    std::string name = navigation::PageNameToFind(CurrentPage, BaseLocation, folder_mode);
    for (const contents::ContentsNode* node : navigation::SelectionsForSync(TocPanel.TOCtree.Items(), TocPanel.TOCtree.Selected(), name))
      TocPanel.TOCtree.Select(node);
  } catch (const std::exception&) {
    // Aligning is a convenience: the sequence then steps from the node
    // selected, wherever the failure left it.
  }
}

}  // namespace onebook::viewer
