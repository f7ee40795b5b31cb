// What the window does with the web view's notifications: the history
// state for Back and Next, and where the keyboard goes once a page is in.
#include "viewer/main_window.h"

#include "platform/gobject_handle.h"

namespace onebook::viewer {

namespace {
constexpr int kForwardCommand = 1;
constexpr int kBackCommand = 2;
}  // namespace

void TBB1::ConnectBrowserEvents() {
  WebBrowser1().DocumentComplete = [this](const std::string& url) { webbrowser1DocumentComplete(url); };
  WebBrowser1().CommandStateChange = [this](int command, bool enable) {
    webbrowser1CommandStateChange(command, enable);
  };
  shown_ = platform::Connect(window_, "show", G_CALLBACK(OnShow), this);
}

void TBB1::OnShow(GtkWidget*, gpointer self) { static_cast<TBB1*>(self)->FormShow(); }

void TBB1::webbrowser1CommandStateChange(int command, bool enable) {
  // Only books that use the history for Back and Next record it.
  if (settings_.options.back_next != settings::BackNextMode::kHistory) return;
  if (command == kForwardCommand) CanGoForward = enable;
  if (command == kBackCommand) CanGoBack = enable;
}

void TBB1::webbrowser1DocumentComplete(const std::string&) {
  ActivateBrowser();
  if (gtk_widget_get_visible(SearchPanelWidget()) && gtk_widget_get_visible(Panel2))
    gtk_widget_grab_focus(SearchPanel.SearchTree);
  // Not after the first page: the reader starts in the page.
  if (FirstPageLoaded && ContentsPanelShown()) gtk_widget_grab_focus(TocPanel.TOCtree.Widget());
  FirstPageLoaded = true;
}

void TBB1::ActivateBrowser() {
  if (!WebBrowser1().HasDocument()) return;
  WebBrowser1().UIActivate();
}

void TBB1::FormShow() { ActivateBrowser(); }

void TBB1::ExecDocumentCommand(bool use_browser_group, uint32_t command) {
  try {
    if (!WebBrowser1().HasDocument()) return;
    WebBrowser1().ExecDocumentCommand(use_browser_group ? CommandGroup::kBrowser : CommandGroup::kNone,
                                      static_cast<int>(command));
  } catch (const std::exception&) {
    // A command that fails simply does not happen; the reader gets no message.
  }
}

}  // namespace onebook::viewer
