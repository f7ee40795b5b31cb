#include "viewer/main_window.h"

#include <utility>

#include "about/about_window.h"
#include "platform/gtk_compat.h"
#include "platform/screen_visual.h"
#include "viewer/browser_frame.h"

namespace onebook::viewer {

std::string& ApplicationTitle() {
  static std::string title = "eBook";
  return title;
}

TBB1::TBB1(const archive::BookImage& book, std::string argument1, const std::string& extension_folder,
           settings::PicturePixelBudget* pictures)
    : Splitter1(gtk_paned_new(GTK_ORIENTATION_HORIZONTAL)),
      Panel2(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      SearchPanel(book),
      book_(book),
      argument1_(std::move(argument1)),
      pictures_(pictures != nullptr ? pictures : &own_pictures_),
      window_(GTK_WINDOW(platform::NewWindow())),
      layout_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      Panel1(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)),
      toolbar_buttons_(gtk_fixed_new()),
      browser_frame_(NewBrowserFrame()),
      panel_colour_(platform::GObjectHandle<GtkCssProvider>::Adopt(gtk_css_provider_new())) {
  // The widgets not yet in the window belong to it from here on, whatever
  // fails below: the window is destroyed with this object.
  platform::WindowSetChild(GTK_WIDGET(window_), layout_);
  platform::BoxAppend(layout_, Panel1, false);
  platform::BoxAppend(layout_, Splitter1, true);
  platform::PanedSetSides(Splitter1, Panel2, browser_frame_);
  PrepareBookFolder();
  browser_ = std::make_unique<BrowserControl>(extension_folder, book_folder_ ? book_folder_->path : std::string(),
                                              [this](const std::string& address) { return ServePage(address); });
  gtk_window_set_default_size(window_, 640, 480);
  platform::CentreOnScreen(window_, true);
  gtk_widget_set_size_request(Panel2, 240, -1);
  platform::KeepOutOfShowAll(Panel2, true);  // the left area is hidden at start
  gtk_widget_set_visible(Panel2, FALSE);
  BrowserFrameSetChild(browser_frame_, browser_->widget());
#if GTK_CHECK_VERSION(4, 0, 0)
  delete_event_ = platform::Connect(window_, "close-request", G_CALLBACK(OnCloseRequest), this);
#else
  delete_event_ = platform::Connect(window_, "delete-event", G_CALLBACK(OnDeleteEvent), this);
#endif
  BuildToolbar();
  BuildLeftArea();
  ConnectBrowserEvents();
  ConnectPageTurning();
  InstallInputFilter();
  ConnectReadingKeys();
  platform::ShowAll(layout_);
  ConnectLinkCommands();
}

TBB1::~TBB1() {
  FormDestroy();
  // The panels are the window's children while their objects are this
  // window's members: they leave it before it goes.
  platform::BoxRemove(Panel2, ContentsPanelWidget());
  platform::BoxRemove(Panel2, SearchPanelWidget());
  platform::DestroyWindow(GTK_WIDGET(window_));
}

void TBB1::show() { gtk_widget_set_visible(GTK_WIDGET(window_), TRUE); }

// What the window manager's close asks for: the close handler, then the
// window hides (OnDeleteEvent).
void TBB1::close() { gtk_window_close(window_); }

void ShowMessageBox(const std::string& text, GtkMessageType type, GtkWindow* parent) {
  GtkWidget* box =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", text.c_str());
  platform::UseScreenVisual(box);  // shown whole in a capture of the screen, as the other dialogs
  gtk_window_set_title(GTK_WINDOW(box), ApplicationTitle().c_str());
  platform::CentreOnScreen(GTK_WINDOW(box), true);
  platform::MarkAsDialog(GTK_WINDOW(box));
  platform::RunDialog(GTK_DIALOG(box));
  platform::DestroyWindow(box);
}

void TBB1::ShowMessage(const std::string& text) {
  struct OpenWhileShown {
    bool& open;
    bool was = std::exchange(open, true);
    ~OpenWhileShown() { open = was; }
  } shown{message_box_open_};
  ShowMessageBox(text, GTK_MESSAGE_INFO, gtk_widget_get_visible(GTK_WIDGET(window_)) ? window_ : nullptr);
}

}  // namespace onebook::viewer
