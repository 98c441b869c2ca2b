#pragma once
// Spanish number words of the rule-based normalizer: lower case, written with
// their accents, no gender and no shortening ("veintiuno mil", "un millón").
// Pure, never fail, thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::es {

// 0 is "cero"; a negative value is "menos" and the words of its magnitude
// (INT64_MIN included).
std::string number_to_words(std::int64_t n);

// Words of n > 0 in scales of millón, billón and trillón.
std::string number_to_words_unsigned(std::uint64_t n);

// Words of n from 1 to 999,999 ("mil", "dos mil", "veintiuno mil quinientos").
std::string thousands_to_words(std::uint32_t n);

// Words of n from 1 to 999 ("cien", "ciento uno"); 0 gives "".
std::string hundreds_to_words(std::uint32_t n);

// The digit word of every ASCII digit of the text, in order ("cero" to
// "nueve"); other characters are skipped. Entries refer to static words.
std::vector<std::string_view> digit_words(std::string_view text);

// digit_words joined by single spaces; no digits gives "".
std::string spell_digits(std::string_view text);

}  // namespace textnorm::tn::es
