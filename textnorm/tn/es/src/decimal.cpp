#include "textnorm/tn/es/decimal.h"

#include "textnorm/tn/es/number_words.h"

#include "textnorm/tn/decimal_reader.h"

#include <array>

namespace textnorm::tn::es::decimal {

namespace {

// Tested in this order: "mil millones" before "millones", plurals first.
constexpr std::array<std::string_view, 6> kScales{
    "billones", "billon", "mil millones", "millones", "millon", "mil",
};

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    static constexpr DecimalWords kWords{
        .marks = ".,",
        .scales = kScales,
        .number_to_words = number_to_words,
        .spell_digits = spell_digits,
        .point_word = "coma",
        .minus_word = "menos",
    };
    return read_decimal(span, kWords);
}

}  // namespace textnorm::tn::es::decimal
