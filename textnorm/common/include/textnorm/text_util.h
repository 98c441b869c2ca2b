#pragma once
// Unicode helpers shared by the library: white space, case and UTF-8 checks.
// Every function is pure and thread-safe; slices returned point into the input.

#include <string>
#include <string_view>
#include <vector>

namespace textnorm::text {

// Unicode White_Space property of one code point.
bool is_white_space(char32_t cp);

// Ideographs, kana and the CJK and full-width punctuation written between
// them: text in these runs its words together.
bool is_cjk(char32_t cp);

// Alphabetic, Numeric or White_Space.
bool is_word_char(char32_t cp);

// The slice without Unicode white space at either end.
std::string_view trim(std::string_view s);

// The slice without every trailing copy of `suffix` ("1eree" less "e" is
// "1er"); unchanged for an empty suffix.
std::string_view trim_end_matches(std::string_view s, std::string_view suffix);

// Words between runs of Unicode white space; no empty words.
std::vector<std::string_view> split_white_space(std::string_view s);

// Number of words as split_white_space counts them.
std::size_t count_words(std::string_view s);

// The first word split_white_space would give; empty when there is none.
std::string_view first_word(std::string_view s);

// Full Unicode lower-case mapping of the whole string (root locale).
std::string to_lower(std::string_view s);

// Well-formed UTF-8: no overlongs, surrogates or code points past U+10FFFF.
bool is_valid_utf8(std::string_view s);

// Valid UTF-8: the bytes with each maximal ill-formed subpart replaced by U+FFFD.
std::string decode_lossy(std::string_view s);

// ASCII-only case helpers; other bytes are left alone.
std::string ascii_lower(std::string_view s);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t cp);

// Decodes the code points of valid UTF-8 together with each one's byte offset.
struct CodePoint {
    char32_t cp;
    std::size_t offset;
    std::size_t length;
};
std::vector<CodePoint> code_points(std::string_view s);

// The code points alone, as code_points decodes them.
std::u32string to_utf32(std::string_view s);

}  // namespace textnorm::text
