#pragma once
// Telephone numbers said group by group, digit by digit: the digit-group
// splitter and the rule the German, Spanish, Hindi and English telephone
// classes share. Pure, thread-safe.

#include "textnorm/tn/announced_number.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::telephone {

// The digit words of the ASCII digits of a text, in order; entries refer to
// static words.
using DigitWords = std::vector<std::string_view> (*)(std::string_view text);

// The runs of ASCII digits between separators (space, "(", ")", "-", ".").
// Runs of separators give no empty groups; any other character ("+") is
// skipped without closing the group, so "12+34" is the one group "1234".
std::vector<std::string> split_digit_groups(std::string_view text);

// Digits grouped as a number's thousands are: one to three digits, the first
// not 0, then groups of exactly three after one kind of separator (space,
// no-break space, narrow no-break space or full stop): "1 234 567", "12.345".
// A reader takes such a number for a count, not a telephone number.
bool is_thousands_grouped(std::string_view text);

// The trimmed span as a telephone number: only digits, separators and "+";
// a digit, "+" or "(" first; at least seven digits; a digit at the end; at
// least one separator; not thousands-grouped. Each
// group is said as its digit words joined by spaces, the groups joined by
// ", "; after a leading "+" the first group is preceded by `plus_prefix`
// ("plus ", "mas "). Nothing when the span is no such number.
std::optional<std::string> speak_digit_groups(std::string_view span, DigitWords digit_words,
                                              std::string_view plus_prefix);

// As speak_digit_groups, thousands-grouped digits too: for a number a word
// such as "teléfono" announces ("teléfono 912 345 678").
std::optional<std::string> speak_announced_digit_groups(std::string_view span, DigitWords digit_words,
                                                        std::string_view plus_prefix);

// The span as words that announce a telephone number ("Mi teléfono es",
// split_announced), then the number as speak_announced_digit_groups says it;
// the words as written before it.
std::optional<std::string> parse_announced(std::string_view span, const AnnouncingWords& words,
                                           DigitWords digit_words, std::string_view plus_prefix);

}  // namespace textnorm::tn::telephone
