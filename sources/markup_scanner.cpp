/*
 * Cuts markup into tags and runs of text by taking bytes off the front of rest_. Next tells text
 * from what a "<" opens and leaves the latter to ReadTag, which skips comments and declarations
 * and has ReadAttributes finish a start tag. After a script or style start tag, literal_element_
 * makes the following call take the text up to the end tag as one piece. A token's text is a view
 * into the caller's markup, which must outlive it, while names and attribute values are copies.
 */
#include "sources/markup_scanner.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/character_references.h"

namespace onebook::sources {
namespace {

// What may follow "<" for the "<" to open a tag, a comment or a
// declaration; any other "<" is text.
bool OpensTag(std::string_view rest) {
  if (rest.size() < 2) return false;
  char c = rest[1];
  return text::IsAsciiLetter(c) || c == '/' || c == '!' || c == '?';
}

size_t FindIgnoringCase(std::string_view text, std::string_view wanted) {
  if (wanted.size() > text.size()) return std::string_view::npos;
  for (size_t i = 0; i + wanted.size() <= text.size(); ++i) {
    if (text::EqualIgnoringAsciiCase(text.substr(i, wanted.size()), wanted)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string_view LocalName(std::string_view name) {
  size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string_view> MarkupToken::Attribute(std::string_view lower_case_name) const {
  // The first of repeated attributes wins. One written without a value gives an empty string, not
  // nothing. The view points into this token, so it ends when the token is filled again.
  for (const MarkupAttribute& attribute : attributes)
    if (attribute.name == lower_case_name) return attribute.value;
  return std::nullopt;
}

std::string MarkupToken::DecodedText() const {
  return text_is_literal ? std::string(text) : text::DecodeCharacterReferences(text);
}

bool MarkupScanner::Next(MarkupToken& token) {
  // Callers reuse one token, so attributes and flags of the last one must be cleared.
  token = MarkupToken();
  if (!literal_element_.empty()) {
    size_t end = FindIgnoringCase(rest_, "</" + literal_element_);
    if (end == std::string_view::npos) end = rest_.size();
    // Cleared before the text is returned, so that the next call reads the end tag as a tag. For
    // "<script></script>" there is no text, and the loop below reads the end tag at once.
    literal_element_.clear();
    if (end > 0) {
      token.text = rest_.substr(0, end);
      token.text_is_literal = true;
      rest_.remove_prefix(end);
      return true;
    }
  }
  while (!rest_.empty()) {
    if (rest_[0] == '<' && OpensTag(rest_)) {
      if (ReadTag(token)) return true;
      continue;  // a comment or declaration, skipped
    }
    // Text up to the next "<" that opens something.
    size_t end = 1;
    while (end < rest_.size() && !(rest_[end] == '<' && OpensTag(rest_.substr(end)))) ++end;
    // A "<" that opens nothing stays in the run: "a < b<i>" gives "a < b" and then the tag.
    // Starting at 1 takes a stray "<" in front as text and keeps the scan moving.
    token.kind = MarkupToken::Kind::kText;
    token.text = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return true;
  }
  return false;
}

// Reads what starts at the "<" in front of rest_. True for a tag or a CDATA
// section (now in `token`); false for something skipped.
bool MarkupScanner::ReadTag(MarkupToken& token) {
  auto skip_past = [&](std::string_view terminator) {
    size_t end = rest_.find(terminator);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + terminator.size());
  };
  // Comments and CDATA sections come before the general "<!" case, which would end them at the
  // first ">" inside, as in "<!-- a > b -->".
  if (rest_.starts_with("<!--")) {
    rest_.remove_prefix(4);
    skip_past("-->");
    return false;
  }
  if (rest_.starts_with("<![CDATA[")) {
    rest_.remove_prefix(9);
    size_t end = rest_.find("]]>");
    token.kind = MarkupToken::Kind::kText;
    // Without a terminator, end is npos and the section takes the rest of the markup.
    token.text = rest_.substr(0, end);
    token.text_is_literal = true;
    skip_past("]]>");
    return true;
  }
  if (rest_[1] == '!' || rest_[1] == '?') {
    skip_past(">");
    return false;
  }

  bool end_tag = rest_[1] == '/';
  rest_.remove_prefix(end_tag ? 2 : 1);
  size_t name_end = 0;
  while (name_end < rest_.size() && !text::IsMarkupSpace(rest_[name_end]) && rest_[name_end] != '>' &&
         rest_[name_end] != '/')
    ++name_end;
  token.kind = end_tag ? MarkupToken::Kind::kEndTag : MarkupToken::Kind::kStartTag;
  token.name = text::LowerCaseAscii(rest_.substr(0, name_end));
  rest_.remove_prefix(name_end);
  if (end_tag) {
    // Whatever follows the name in an end tag is dropped.
    skip_past(">");
    return true;
  }
  ReadAttributes(token);
  // A self-closing element has no text of its own; treating it as open would swallow the markup
  // after it.
  if (!token.self_closing && (token.name == "script" || token.name == "style")) literal_element_ = token.name;
  return true;
}

void MarkupScanner::ReadAttributes(MarkupToken& token) {
  auto skip_spaces = [&] {
    while (!rest_.empty() && text::IsMarkupSpace(rest_[0])) rest_.remove_prefix(1);
  };
  for (;;) {
    skip_spaces();
    if (rest_.empty()) return;
    if (rest_[0] == '>') {
      rest_.remove_prefix(1);
      return;
    }
    if (rest_.starts_with("/>")) {
      token.self_closing = true;
      rest_.remove_prefix(2);
      return;
    }
    size_t name_end = 0;
    while (name_end < rest_.size() && !text::IsMarkupSpace(rest_[name_end]) && rest_[name_end] != '=' &&
           rest_[name_end] != '>' && rest_[name_end] != '/')
      ++name_end;
    if (name_end == 0) {  // a stray "=" or "/": step over it
      rest_.remove_prefix(1);
      continue;
    }
    MarkupAttribute attribute{text::LowerCaseAscii(rest_.substr(0, name_end)), {}};
    rest_.remove_prefix(name_end);
    skip_spaces();
    if (!rest_.empty() && rest_[0] == '=') {
      rest_.remove_prefix(1);
      skip_spaces();
      std::string_view value;
      if (!rest_.empty() && (rest_[0] == '"' || rest_[0] == '\'')) {
        size_t close = rest_.find(rest_[0], 1);
        // An unclosed quote runs to the end of the markup, and the min below keeps the removal
        // within it. For a closed "x", close is 2: the value is one byte and three are removed.
        if (close == std::string_view::npos) close = rest_.size();
        value = rest_.substr(1, close - 1);
        rest_.remove_prefix(std::min(rest_.size(), close + 1));
      } else {
        // An unquoted value keeps its slashes, so "<a href=x/>" has the value "x/" and is not
        // self-closing.
        size_t end = 0;
        while (end < rest_.size() && !text::IsMarkupSpace(rest_[end]) && rest_[end] != '>') ++end;
        value = rest_.substr(0, end);
        rest_.remove_prefix(end);
      }
      attribute.value = text::DecodeCharacterReferences(value);
    }
    token.attributes.push_back(std::move(attribute));
  }
}

}  // namespace onebook::sources
