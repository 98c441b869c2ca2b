#pragma once
// Helpers shared by the Hindi rewriters: word splitting, piece joining and
// the word classes several rewriters test.

#include "textnorm/itn/hi/cardinal.h"

#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::hi::detail {

// Words between runs of Unicode white space.
std::vector<std::string_view> split_words(std::string_view text);

// Pieces joined with single spaces.
std::string join_pieces(const std::vector<std::string>& pieces);

// Unit word, scale word or fraction prefix.
bool is_number_word(std::string_view word);

// Unit word whose value is below 10.
std::optional<int> digit_value(std::string_view word);

// True when the run [start, end) is no longer than a reader accepts.
inline bool run_fits(std::size_t start, std::size_t end) {
    return end - start <= cardinal::kMaxNumberWords;
}

// The first word from `from` (at most `bound`) that is neither a number word
// nor the decimal point word "दशमलव": no number part runs past it.
inline std::size_t number_part_end(cardinal::Words words, std::size_t from, std::size_t bound) {
    std::size_t end = from;
    while (end < bound && (is_number_word(words[end]) || words[end] == "\u0926\u0936\u092E\u0932\u0935")) ++end;
    return end;
}

inline cardinal::Words slice(const std::vector<std::string_view>& words, std::size_t begin,
                             std::size_t end) {
    return cardinal::Words(words.data() + begin, end - begin);
}

}  // namespace textnorm::itn::hi::detail
