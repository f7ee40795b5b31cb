// TBB1, the main window: the toolbar panel, the left area with its
// splitter, and the web view. Its handlers live beside it, one file per
// subject: start-up in startup/form_create.cpp, serving in
// viewer/memory_mode.cpp, the toolbar in viewer/toolbar.cpp, the frame in
// viewer/window_frame.cpp, the About box and the logo's link in
// about/about_commands.cpp.
#pragma once

#include <gtkmm.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "archive/book_image.h"
#include "protocol/internet_session.h"
#include "startup/book_settings.h"
#include "startup/text_encoding.h"
#include "startup/window_layout.h"
#include "viewer/browser_control.h"
#include "viewer/toolbar.h"

namespace onebook::about {
class TBB2;
}

namespace onebook::viewer {

// The application title: "eBook" at start, the book's title once the
// settings are read. Message boxes are captioned with it.
std::string& ApplicationTitle();

class TBB1 : public Gtk::Window {
 public:
  // `argument1` is the page named on the command line, or empty.
  TBB1(const archive::BookImage& book, std::string argument1, const std::string& extension_folder);
  ~TBB1() override;
  TBB1(const TBB1&) = delete;
  TBB1& operator=(const TBB1&) = delete;

  // The creation handler: reads the settings, opens the first page. An
  // error shows its text in a message box and skips the rest of it.
  void FormCreate();
  // The destruction handler: stops the web view and withdraws what
  // creation set up.
  void FormDestroy();

  // A modal message box captioned with the application title.
  void ShowMessage(const std::string& text);

  // Builds the toolbar from the settings: which buttons show where, their
  // size, colours and pictures, and the logo. Throws the colour conversion
  // error, the bitmap error or the archive's decompression error, leaving
  // the toolbar as far as it got.
  void set_toolbar(int32_t width, int32_t height);
  // The caption the toolbar's Search button bears (BL6), for the search
  // panel's own Search button.
  std::string SearchButtonCaption() const;

  // Creates the hidden About window; it is filled anew at each showing.
  void CreateAboutWindow();
  about::TBB2* AboutWindow() { return BB2_.get(); }

  // Toolbar clicks.
  void SpeedButton1Click();   // Back
  void SpeedButton2Click();   // Next
  void SpeedButton3Click();   // Reload
  void SpeedButton4Click();   // Home
  void SpeedButton5Click();   // Stop
  void SpeedButton6Click();   // Search
  void SpeedButton7Click();   // Print
  void SpeedButton8Click();   // About: shows the About box, returns when it closes
  void SpeedButton9Click();   // Exit
  void SpeedButton12Click();  // Content
  void Image1Click();         // the logo: opens the book's logo address

  // The toolbar's buttons and logo, named as the book's settings number them.
  ToolbarButton SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton6,
      SpeedButton7, SpeedButton8, SpeedButton9, SpeedButton12;
  ToolbarLogo Image1;
  Gtk::Box& toolbar_panel() { return Panel1; }

  BrowserControl& WebBrowser1() { return *browser_; }
  const startup::BookSettings& settings() const { return settings_; }
  const startup::BookTextEncoding& encoding() const { return encoding_; }

  // State the handlers share.
  std::string BaseLocation;
  std::string CurrentPage;
  bool CanGoBack = false;
  bool CanGoForward = false;
  bool FirstPageLoaded = false;
  std::shared_ptr<protocol::ProtocolFactory> ProtocolFactory;
  std::shared_ptr<protocol::InternetSession> InternetSession;

 private:
  void RunFormCreateSteps();
  void ActivateMemoryMode();
  void RevokeMemoryMode();
  std::string FirstAddress() const;
  std::string FirstContentsPage() const;
  std::optional<std::string> ServePage(const std::string& address) const;
  void BuildToolbar();
  void ApplyButtonCaptions();
  std::array<ToolbarButton*, startup::kToolbarButtonCount> ToolbarButtons();
  // A colour text of the settings as a colour; nothing keeps the theme's.
  std::optional<Gdk::RGBA> ToolbarColour(const std::string& text);
  void ApplyWindowFrame();

  const archive::BookImage& book_;
  std::string argument1_;
  startup::BookSettings settings_;
  startup::BookTextEncoding encoding_;  // how the book's texts become UTF-8

  Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box Panel1{Gtk::ORIENTATION_HORIZONTAL};  // the toolbar panel
  Gtk::Fixed toolbar_buttons_;                   // the buttons, placed by pixel
  Glib::RefPtr<Gtk::CssProvider> panel_colour_ = Gtk::CssProvider::create();
  Gtk::Paned Splitter1{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box Panel2{Gtk::ORIENTATION_VERTICAL};  // the left area
  std::unique_ptr<BrowserControl> browser_;
  std::unique_ptr<about::TBB2> BB2_;
  bool destroyed_ = false;
};

}  // namespace onebook::viewer
