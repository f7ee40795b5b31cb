#include "viewer/main_window.h"

#include <utility>

#include "about/about_window.h"
#include "platform/screen_visual.h"

namespace onebook::viewer {

std::string& ApplicationTitle() {
  static std::string title = "eBook";
  return title;
}

TBB1::TBB1(const archive::BookImage& book, std::string argument1, const std::string& extension_folder,
           settings::PicturePixelBudget* pictures)
    : SearchPanel(book),
      book_(book),
      argument1_(std::move(argument1)),
      pictures_(pictures != nullptr ? pictures : &own_pictures_) {
  browser_ = std::make_unique<BrowserControl>(
      extension_folder, [this](const std::string& address) { return ServePage(address); });
  set_default_size(640, 480);
  set_position(Gtk::WIN_POS_CENTER);
  Panel2.set_size_request(240, -1);
  Panel2.set_no_show_all(true);  // the left area is hidden at start
  Splitter1.pack1(Panel2, false, false);
  browser_frame_.pack_start(browser_->widget(), Gtk::PACK_EXPAND_WIDGET);
  Splitter1.pack2(browser_frame_, true, true);
  BuildToolbar();
  layout_.pack_start(Panel1, Gtk::PACK_SHRINK);
  layout_.pack_start(Splitter1, Gtk::PACK_EXPAND_WIDGET);
  add(layout_);
  BuildLeftArea();
  ConnectBrowserEvents();
  ConnectPageTurning();
  InstallInputFilter();
  ConnectReadingKeys();
  layout_.show_all();
  ConnectLinkCommands();
}

TBB1::~TBB1() { FormDestroy(); }

void ShowMessageBox(const std::string& text, Gtk::MessageType type, Gtk::Window* parent) {
  Gtk::MessageDialog box(text, false, type, Gtk::BUTTONS_OK, true);
  platform::UseScreenVisual(box);  // shown whole in a capture of the screen, as the other dialogs
  if (parent != nullptr) box.set_transient_for(*parent);
  box.set_title(ApplicationTitle());
  box.set_position(Gtk::WIN_POS_CENTER);
  box.run();
}

void TBB1::ShowMessage(const std::string& text) {
  struct OpenWhileShown {
    bool& open;
    bool was = std::exchange(open, true);
    ~OpenWhileShown() { open = was; }
  } shown{message_box_open_};
  ShowMessageBox(text, Gtk::MESSAGE_INFO, get_visible() ? this : nullptr);
}

}  // namespace onebook::viewer
