// A forgiving reader of HTML and XML markup, for the files authors bring:
// web pages, HTML Help sitemaps and the XML documents of an EPUB.
//
// It reads one token at a time, tags and the text between them, without
// building a tree: the readers above it walk the tokens and keep only what
// they need. Nothing is rejected: a "<" that starts no tag is text, a tag
// cut off by the end of the input is read as far as it goes, and every step
// moves forward, so the work is linear in the size of the markup.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace onebook::sources {

struct MarkupAttribute {
  std::string name;   // ASCII letters in lower case, any prefix kept ("epub:type")
  std::string value;  // character references decoded
};

struct MarkupToken {
  enum class Kind { kText, kStartTag, kEndTag };
  Kind kind = Kind::kText;
  // Tags: the name with ASCII letters in lower case, any prefix kept
  // ("dc:title").
  std::string name;
  std::vector<MarkupAttribute> attributes;
  bool self_closing = false;  // "<br/>"
  // Text: the bytes as they stand in the markup. Inside <script> and
  // <style>, and in a CDATA section, they hold no character references.
  std::string_view text;
  bool text_is_literal = false;

  // The value of an attribute (names compared in lower case), or nothing.
  std::optional<std::string_view> Attribute(std::string_view lower_case_name) const;
  // The text with its character references decoded (literal text as is).
  std::string DecodedText() const;
};

class MarkupScanner {
 public:
  explicit MarkupScanner(std::string_view markup) : rest_(markup) {}

  // The next token; false at the end of the markup. Comments, processing
  // instructions and declarations ("<!DOCTYPE ...>") are skipped.
  bool Next(MarkupToken& token);

 private:
  bool ReadTag(MarkupToken& token);
  void ReadAttributes(MarkupToken& token);

  std::string_view rest_;
  // Set after <script> or <style>: their text runs to the matching end tag.
  std::string literal_element_;
};

// The part of a tag or attribute name after its prefix: "title" for
// "dc:title".
std::string_view LocalName(std::string_view name);

}  // namespace onebook::sources
