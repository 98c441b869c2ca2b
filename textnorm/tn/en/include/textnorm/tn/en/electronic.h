#pragma once
// English electronic-address class of the rule-based normalizer: e-mail and
// web addresses, IP addresses and slash-joined word pairs, spoken part by
// part. The word sets are read-only; everything here is thread-safe.

#include "textnorm/word_table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::en::electronic {

extern const WordSet SCHEME_WORDS;         // 4
extern const WordSet COMMON_TLDS;          // 10
extern const WordSet COUNTRY_CODES;        // 36
extern const WordSet BRAND_TERMS;          // 5
extern const WordSet FILE_EXTENSIONS;      // 8
extern const WordSet COMPOUND_VOCABULARY;  // 16

// Membership after folding ASCII capitals.
bool is_member(WordSet set, std::string_view word);

// The spoken address in the trimmed span, or nothing.
std::optional<std::string> parse(std::string_view span);

// One entry per character: the digit word of an ASCII digit, "" otherwise.
std::vector<std::string_view> char_digit_words(std::string_view text);

// `explicit_address`: the address carried a scheme, a leading "www." or an
// "@". `final_label`: the word is the top-level label of a host name.
std::optional<std::string> speak_email(std::string_view text);
bool looks_like_domain(std::string_view text);
std::string speak_host(std::string_view text, bool explicit_address);
std::string speak_path(std::string_view text, bool explicit_address);
std::string spell_part(std::string_view part, bool explicit_address, bool final_label);
std::string speak_word(std::string_view letters, bool explicit_address, bool final_label);

}  // namespace textnorm::tn::en::electronic
