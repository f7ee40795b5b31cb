// The project file of HTML Help (.hhp): an INI-like text whose [OPTIONS]
// name the title, home page, contents and index files and language,
// whose [FILES] list the pages, and whose [WINDOWS] describe windows:
//
//   [OPTIONS]
//   Contents file=guide.hhc
//   Default topic=index.html
//   Language=0x409 English (United States)
//   Title=The Guide
//   [WINDOWS]
//   main="The Guide","guide.hhc","guide.hhk","index.html",,,,,,0x63520,220,0x10384e,[0,0,1024,768],,,,,,,0
//   [FILES]
//   index.html
//   chapters\one.html
//
// Other sections ([ALIAS], [MAP], [INFOTYPES], [MERGE FILES], [TEXT
// POPUPS]) mean nothing to a book and are passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace onebook::sources {

struct HtmlHelpWindow {
  std::string name;
  std::string caption;
  std::string contents_file;
  std::string index_file;
  std::string default_topic;
  std::string home;
  // From the window's position [left,top,right,bottom]; 0 when it gives
  // none that makes sense.
  int32_t width = 0;
  int32_t height = 0;
};

struct HtmlHelpProject {
  // [OPTIONS], trimmed; paths with "\" read as "/".
  std::string title;
  std::string default_topic;
  std::string contents_file;
  std::string index_file;
  std::string default_window;
  uint32_t language = 0;  // the LCID; 0 when not given
  std::vector<std::string> files;  // [FILES], "\" read as "/"
  std::vector<HtmlHelpWindow> windows;

  // The window named by "Default Window", else the first; null when there
  // is none.
  const HtmlHelpWindow* MainWindow() const;
};

// Reads the project's text; lines may end in CR LF, LF or CR, section names
// and keys are compared without regard to letter case, and lines starting
// with ";" are comments.
HtmlHelpProject ParseHtmlHelpProject(std::string_view text);

// The code page (an iconv name) in which a project written for the
// language `lcid` keeps its texts: the Windows ANSI code page of that
// language, WINDOWS-1252 when the language is unknown.
std::string_view CodePageOfLanguage(uint32_t lcid);

}  // namespace onebook::sources
