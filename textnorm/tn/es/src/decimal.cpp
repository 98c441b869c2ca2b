#include "textnorm/tn/es/decimal.h"

#include "textnorm/tn/es/number_words.h"
#include "group_points.h"

#include "textnorm/tn/decimal_reader.h"

#include <array>

namespace textnorm::tn::es::decimal {

namespace {

// Tested in this order: "mil millones" before "millones", plurals first.
constexpr std::array<std::string_view, 6> kScales{
    "billones", "billón", "mil millones", "millones", "millón", "mil",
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
    // "12.345,6": the points group thousands; "2.500" alone is no decimal.
    if (const auto ungrouped = without_group_points(span)) return read_decimal(*ungrouped, kWords);
    return read_decimal(span, kWords);
}

}  // namespace textnorm::tn::es::decimal
