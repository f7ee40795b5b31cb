/*
 * Builds the viewer's notice pages: each public function composes a paragraph, escaping the
 * entry's name and the error's detail, and one shared helper wraps it in a complete HTML document.
 */
#include "protocol/notice_page.h"

#include "text/ascii.h"

namespace onebook::protocol {
namespace {

// A page of a heading and one paragraph; `paragraph` is markup already.
std::string NoticePage(std::string_view heading, std::string_view paragraph) {
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  page.append(heading).append("</title></head>\n<body><h1>").append(heading).append("</h1>\n<p>");
  page.append(paragraph).append("</p></body></html>\n");
  return page;
}

}  // namespace

std::string MissingPageNotice(std::string_view name) {
  return NoticePage("Page not in this book", "This book holds no page named \"" + text::EscapeHtml(name) + "\".");
}

std::string UnreadableEntryNotice(std::string_view name, std::string_view problem, std::string_view source,
                                  std::string_view detail) {
  std::string paragraph = "The book's entry \"" + text::EscapeHtml(name) + "\" ";
  // `problem` and `source` go in unescaped, so callers must pass text that is valid markup.
  paragraph += problem;
  // "zlib" and "bad data" give " (zlib: bad data)"; an empty detail drops the source too.
  if (!detail.empty()) {
    paragraph += " (";
    if (!source.empty()) paragraph.append(source).append(": ");
    paragraph += text::EscapeHtml(detail);
    paragraph += ")";
  }
  paragraph += ".";
  return NoticePage("Page cannot be shown", paragraph);
}

}  // namespace onebook::protocol
