// The main window's creation: settings, start message, serving mode and
// the first page, in the order the viewer has always come up in.
#include "archive/entry_format.h"
#include "viewer/main_window.h"
#include "platform/gtk_compat.h"

namespace onebook::viewer {

void TBB1::FormCreate() {
  try {
    RunFormCreateSteps();
  } catch (const std::exception& error) {
    // Not fatal: the message is shown, the rest of creation is skipped and
    // start-up goes on with what the completed steps produced.
    ShowMessage(error.what());
  }
}

void TBB1::RunFormCreateSteps() {
  CanGoBack = CanGoForward = FirstPageLoaded = false;

  std::string settings_text = book_.FindEntry(archive::kSettingsEntry);
  settings_ = settings::ReadBookSettings(settings_text);
  // Books made on Windows hold their texts in its code page; the settings
  // text tells which, and pages without a charset of their own follow it.
  encoding_ = settings::BookTextEncoding::ForBook(settings_text);
  WebBrowser1().SetDefaultCharset(encoding_.web_charset());
  Timer1.set_interval(settings::PageTurningMilliseconds(settings_));
  ApplyWindowFrame();
  ApplyButtonCaptions();
  SetSearchCaptions();
  doregistry();
  RestoreZoom();

  if (!settings_.BookTitle.empty()) {
    gtk_window_set_title(window_, encoding_.ToDisplay(settings_.BookTitle).c_str());
    ApplicationTitle() = encoding_.ToDisplay(settings_.BookTitle);
  }
  if (!settings_.options.given) return;

  if (settings_.options.toolbar_at_bottom) platform::BoxPlaceAfter(layout_, Panel1, Splitter1);
  set_toolbar(settings_.buttonwidth, settings_.buttonheight);
  if (!settings_.StartMessage.empty()) ShowMessage(encoding_.ToDisplay(settings_.StartMessage));

  if (settings_.UseTOC) extract_olista();
  if (settings_.UseTOCauto) SpeedButton12Click();  // the panel shows even with no contents

  bool folder_mode = settings_.options.serving == settings::ServingMode::kBookFolder;
  if (folder_mode)
    ActivateFolderMode();
  else
    ActivateMemoryMode();
  // The web view's load filter has compiled while the window was built.
  WebBrowser1().HoldLoadFilter();
  std::string first = FirstAddress();
  if (settings_.options.back_next == settings::BackNextMode::kContentsOrder) {
    // The book opens on its first contents node's page, which selecting
    // the node opens; with no contents no page opens.
    TocPanel.TOCtree.Select(navigation::FirstNode(TocPanel.TOCtree.Items()));
  } else {
    WebBrowser1().Navigate(first);
  }
  // Pages from files: the window shows once the first one has loaded.
  if (folder_mode) WaitForFirstPage();

  if (settings_.options.turns_pages) Timer1.set_enabled(true);
}

std::string TBB1::FirstAddress() const {
  if (!argument1_.empty()) return BaseLocation + argument1_;
  if (settings_.BookmarkEnabled && !SavedBookmark.empty())
    if (std::optional<std::string> bookmark = BookmarkAddress()) return *bookmark;
  return BaseLocation + settings_.HomePage;
}

}  // namespace onebook::viewer
