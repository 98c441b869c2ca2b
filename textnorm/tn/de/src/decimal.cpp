#include "textnorm/tn/de/decimal.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/tn/decimal_reader.h"

#include <array>

namespace textnorm::tn::de::decimal {

namespace {

// Tested in this order, so a plural is found before its singular. A scale
// word stays as written; one written with its capital ("2,5 Millionen") is
// left beside the number the same way.
constexpr std::array<std::string_view, 9> kScales{
    "billiarden", "billiarde", "billionen", "billion", "milliarden", "milliarde", "millionen", "million", "tausend",
};

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    static constexpr DecimalWords kWords{
        .marks = ",",
        .scales = kScales,
        .number_to_words = number_to_words,
        .spell_digits = spell_digits,
        .point_word = "Komma",
        .minus_word = "minus",
    };
    return read_decimal(span, kWords);
}

}  // namespace textnorm::tn::de::decimal
