// The book's text encoding: which code page its settings, captions and
// messages were written in, and their conversion to UTF-8 for display.
//
// Books were made on Windows, so their text is bytes in the ANSI code page of
// the author's machine (windows-1251 on a Cyrillic Windows, windows-1252 on a
// Western one, ...), while the toolkit and the browser want UTF-8. A book
// made with a UTF-8 editor, or with plain ASCII text, needs no conversion.
// The code page is decided once per book from a sample of its text and then
// applied to every string the viewer shows. Nothing here touches the display.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace onebook::settings {

// True when the bytes are well-formed UTF-8: no overlong forms, no UTF-16
// surrogates (U+D800..U+DFFF), nothing above U+10FFFF, no sequence cut
// short. Pure ASCII is valid UTF-8; so is a NUL byte.
bool IsValidUtf8(std::string_view text);

// The bytes as UTF-8, read in the code page `code_page` (a name iconv
// knows). Bytes that are already valid UTF-8 are returned unchanged, so a
// UTF-8 string in an otherwise windows-1251 book stays right. A byte that
// cannot be converted becomes U+FFFD and the conversion goes on with the
// next byte: the result is never cut short and no error is raised for bad
// input. An unknown code page converts every non-ASCII byte to U+FFFD. The
// work is linear in the length of the input.
std::string ConvertToUtf8(std::string_view bytes, std::string_view code_page);

// UTF-8 text in the code page `code_page`, for finding what a reader typed
// in a book's own bytes. Nothing when the text is not valid UTF-8, holds a
// character the code page lacks, or iconv knows no such code page.
std::optional<std::string> ConvertFromUtf8(std::string_view utf8, std::string_view code_page);

// The encoding of one book, decided once at start.
//
// The decision, in order:
//   1. a sample that is valid UTF-8 with non-ASCII text: "UTF-8";
//   2. the environment variable ONEBOOK_CODEPAGE, when set to a code page
//      iconv knows that keeps ASCII as ASCII (a setting such as UTF-16 would
//      garble the INI text itself, so it is ignored);
//   3. a pure-ASCII sample: "UTF-8" (there is nothing to convert);
//   4. detection from the sample (uchardet), read as the Windows ANSI code
//      page of the script it names, with a check for short Cyrillic text
//      that the detector is known to misread (see text_encoding.cpp);
//   5. "WINDOWS-1252" when nothing could be detected.
class BookTextEncoding {
 public:
  static constexpr const char* kCodePageVariable = "ONEBOOK_CODEPAGE";
  // The detector sees at most this many bytes of the sample; a book's
  // settings and the first captions are more than enough to decide, and the
  // start of a big book is not held up by the rest.
  static constexpr std::size_t kDetectionLimit = 64 * 1024;

  // A book with no text to go by: UTF-8.
  BookTextEncoding();

  // Decides from `sample` (the settings entry's bytes, followed by contents
  // captions), consulting ONEBOOK_CODEPAGE in the process environment.
  static BookTextEncoding ForBook(std::string_view sample);
  // The same with the variable's value given: nothing means "not set".
  static BookTextEncoding ForBook(std::string_view sample,
                                  std::optional<std::string_view> code_page_setting);

  // The iconv name of the book's code page, e.g. "UTF-8", "WINDOWS-1251".
  const std::string& code_page() const { return code_page_; }
  // The charset name to give the browser as its default for pages that
  // declare none, e.g. "UTF-8", "windows-1251", "Shift_JIS".
  const std::string& web_charset() const { return web_charset_; }

  // One string of the book as UTF-8 for display (see ConvertToUtf8).
  std::string ToDisplay(std::string_view bytes) const;

 private:
  BookTextEncoding(std::string code_page, std::string web_charset);

  std::string code_page_;
  std::string web_charset_;
};

}  // namespace onebook::settings
