#pragma once
// German number words of the rule-based normalizer, lower-case ASCII with
// umlauts and sharp s written out ("fuenf", "dreissig"): integers as words,
// digits one by one and the ordinal word ending in -ter. Pure, never fail,
// thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::de {

// Words of n from 1 to 99 ("eins", "einundzwanzig").
std::string words_under_hundred(std::uint32_t n);

// Words of n from 0 to 999, one word ("einhunderteins"); 0 gives "".
std::string words_under_thousand(std::uint32_t n);

// Words of n > 0: the scale parts joined by single spaces
// ("eintausend zweihundertvierunddreissig", "eine million eins").
std::string positive_number_words(std::uint64_t n);

// 0 is "null"; a negative value is "minus" and the words of its magnitude
// (INT64_MIN included).
std::string number_to_words(std::int64_t n);

// The digit word of every ASCII digit of the text, in order ("null" to
// "neun"); other characters are skipped. Entries refer to static words.
std::vector<std::string_view> digit_words(std::string_view text);

// digit_words joined by single spaces; no digits gives "".
std::string spell_digits(std::string_view text);

// Masculine ordinal: "nullter" to "achter", then the words with "ter" below
// 20 ("neunzehnter") and "ster" from 20 ("zwanzigster").
std::string ordinal_word(std::uint32_t n);

// The same word under the name the date class uses.
std::string ordinal_words(std::uint32_t n);

}  // namespace textnorm::tn::de
