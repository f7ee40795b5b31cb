// The text a search reads of a page, made as the page's bytes arrive: what
// a reader sees of it (ReadableText) and that text folded (FoldedText), each
// growing as far as the bytes so far settle it. A search reads a page a
// piece at a time and stops once the hit and the words after it are in.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace onebook::search {

class SearchTextReader {
 public:
  // `markup`: the page is a web page whose tags, comments, hidden elements
  // and character references are read as a browser shows them; otherwise
  // it is plain text, shown as written.
  explicit SearchTextReader(bool markup) : markup_(markup) {}

  // The next bytes of the page.
  void Append(std::string_view bytes);
  // The page ends here: what was held back for want of its end is read.
  void Finish();

  // The page's bytes so far.
  const std::string& page() const { return page_; }
  // The text so far: always the start of what the whole page gives.
  const std::string& readable() const { return readable_; }
  const std::string& folded() const { return folded_; }
  std::string TakeReadable() { return std::move(readable_); }
  std::string TakeFolded() { return std::move(folded_); }

 private:
  void ReadMarkup();
  void Decode();
  void Collapse(std::string_view decoded);
  void Fold();

  bool markup_;
  bool finished_ = false;
  std::string page_;
  size_t at_ = 0;        // the next byte of page_ to read
  std::string hidden_;   // a hidden element whose end tag is looked for
  std::map<std::string, size_t> end_tags_;  // by element name; npos: none further on
  std::string tag_name_;
  std::string visible_;  // the page's text with tags gone, references not yet decoded
  size_t decoded_ = 0;   // bytes of visible_ decoded
  std::string readable_;
  bool readable_space_ = false;  // a blank is due before the next readable byte
  size_t folded_from_ = 0;       // bytes of readable_ folded
  std::string folded_;
  bool folded_space_ = false;
};

}  // namespace onebook::search
