// Letter case folded as Unicode's simple case folding does it: each
// character to one character ("Ж" and "ж" to "ж", "Σ", "σ" and "ς" to "σ",
// "É" to "é"), so that text and a query typed in another case compare
// equal. The folds that turn one character into several ("ß" to "ss") are
// not made: each character stays one character.
#pragma once

#include <string>
#include <string_view>

namespace onebook::text {

// The character `code_point` folds to; itself when it has no fold.
char32_t FoldCodePoint(char32_t code_point);

// `utf8` with every character folded. Bytes that are not well-formed
// UTF-8 pass unchanged, one by one.
std::string FoldCase(std::string_view utf8);

}  // namespace onebook::text
