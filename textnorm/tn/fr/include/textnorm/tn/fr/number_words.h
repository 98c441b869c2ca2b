#pragma once
// French number words: long scale (a billion is 10^12), traditional hyphens
// and "et", plain ASCII without accents. Pure, thread-safe; words are
// separated by single spaces.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::fr {

extern const std::array<std::string_view, 20> ONES;  // "zero" to "dix-neuf"
extern const std::array<std::string_view, 5> TENS;   // "vingt" to "soixante"

struct ScaleWord {
    std::uint64_t value;
    std::string_view word;
};
extern const std::array<ScaleWord, 6> SCALES;  // "trillion" down to "mille"

// 0 is "zero"; a negative value is "moins" and the words of its magnitude
// (INT64_MIN included).
std::string number_to_words(std::int64_t value);

// The words of a value above 0; 0 gives the empty string.
std::string number_to_words_unsigned(std::uint64_t value);

// The words of 0 to 999 ("" for 0). `plural_cents` puts the "s" on a round
// number of hundreds ("deux cents"); only meaningful when nothing follows.
// Values of 1000 or more are reduced modulo 1000.
std::string hundreds_to_words(std::uint32_t value, bool plural_cents);

// The digit word of every ASCII digit of the text, in order; other characters
// are skipped. Entries refer to static words.
std::vector<std::string_view> digit_words(std::string_view text);

// digit_words joined with single spaces; no digits gives "".
std::string spell_digits(std::string_view text);

}  // namespace textnorm::tn::fr
