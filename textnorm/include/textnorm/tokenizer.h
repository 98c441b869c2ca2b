#pragma once
// Sentence tokens for span search, and the rule that glues them back together.
// All functions are pure and thread-safe.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm {

// One token of a sentence. `separator` is " " for the first token of every
// white-space separated word but the first, "" otherwise; it points at a
// string literal, so tokens may be copied freely.
struct Pretoken {
    std::string text;
    std::string_view separator;
};

// Splits at Unicode white space, then peels edge punctuation off each word and
// cuts inner split characters out of its core. Input must be valid UTF-8.
std::vector<Pretoken> tokenize(std::string_view text);

// Tokens [start, end) joined: the first token's text, then separator + text of
// each following one. Requires start < end <= tokens.size().
std::string join_tokens(const std::vector<Pretoken>& tokens, std::size_t start, std::size_t end);

// Appends separator and text; a glued token starting with an ASCII letter or
// digit gains one space after ! ) ? ] } or an en dash.
void append_token(std::string& out, std::string_view separator, std::string_view text);


}  // namespace textnorm
