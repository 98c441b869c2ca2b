/*
 * Hands the span to the shared decimal reader together with the Hindi vocabulary: number_to_words
 * for the integer, spell_digits for the digits after ".", so "3.14" becomes "teen dashmlav ek
 * chaar".
 */
#include "textnorm/tn/hi/decimal.h"

#include "textnorm/tn/decimal_reader.h"
#include "textnorm/tn/hi/number_words.h"

#include <array>

namespace textnorm::tn::hi::decimal {

namespace {

constexpr std::array<std::string_view, 3> kScaleWords{"crore", "lakh", "hazaar"};

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    static constexpr DecimalWords kWords{
        .marks = ".",
        .scales = kScaleWords,
        .number_to_words = number_to_words,
        .spell_digits = spell_digits,
        .point_word = "dashmlav",
        .minus_word = "rhin",
    };
    return read_decimal(span, kWords);
}

}  // namespace textnorm::tn::hi::decimal
