/*
 * Reads decimals by handing the shared reader a table of French words and number functions; a full
 * stop and a comma both count as the mark, spoken "virgule".
 */
#include "textnorm/tn/fr/decimal.h"

#include "scale_words.h"
#include "textnorm/tn/decimal_reader.h"
#include "textnorm/tn/fr/number_words.h"

namespace textnorm::tn::fr::decimal {

std::optional<std::string> parse(std::string_view span) {
    static constexpr DecimalWords kWords{
        .marks = ".,",
        .scales = kScaleWords,
        .number_to_words = number_to_words,
        .spell_digits = spell_digits,
        .point_word = "virgule",
        .minus_word = "moins",
    };
    return read_decimal(span, kWords);
}

}  // namespace textnorm::tn::fr::decimal
