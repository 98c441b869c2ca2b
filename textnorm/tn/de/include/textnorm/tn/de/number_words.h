#pragma once
// German number words of the rule-based normalizer, with their umlauts and
// sharp s ("fünf", "dreißig"), the scale nouns capitalised ("eine Million"):
// integers as words, digits one by one and ordinals. Pure, never fail,
// thread-safe.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::de {

// Words of n from 1 to 99 ("eins", "einundzwanzig").
std::string words_under_hundred(std::uint32_t n);

// Words of n from 0 to 999, one word ("einhunderteins"); 0 gives "".
std::string words_under_thousand(std::uint32_t n);

// Words of n > 0: the scale parts joined by single spaces
// ("eintausend zweihundertvierunddreißig", "eine Million eins").
std::string positive_number_words(std::uint64_t n);

// 0 is "null"; a negative value is "minus" and the words of its magnitude
// (INT64_MIN included).
std::string number_to_words(std::int64_t n);

// The scale words an amount of money may end in ("€2,5 Millionen"): each
// noun with its capital and in lower case, a plural before its singular, then
// "tausend".
extern const std::span<const std::string_view> SCALE_WORDS;

// A scale word of SCALE_WORDS as said: a noun keeps its capital however it
// was written ("millionen" is "Millionen").
std::string scale_word(std::string_view written);

// The digit word of every ASCII digit of the text, in order ("null" to
// "neun"); other characters are skipped. Entries refer to static words.
std::vector<std::string_view> digit_words(std::string_view text);

// digit_words joined by single spaces; no digits gives "".
std::string spell_digits(std::string_view text);

// The ordinal without its ending: "nullt" to "acht", then the words with "t"
// below 20 ("neunzehnt") and "st" from 20 ("zwanzigst"). The ending follows
// the case: "erster", "der erste", "am ersten".
std::string ordinal_stem(std::uint32_t n);

// Masculine ordinal: the stem and "er" ("erster", "zwanzigster").
std::string ordinal_word(std::uint32_t n);

// The same word under the name the date class uses.
std::string ordinal_words(std::uint32_t n);

}  // namespace textnorm::tn::de
