#include "textnorm/tn/de/decimal.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/decimal_reader.h"
#include "textnorm/tn/scale_word.h"

namespace textnorm::tn::de::decimal {

std::optional<std::string> parse(std::string_view span) {
    static const DecimalWords kWords{
        .marks = ",",
        .scales = SCALE_WORDS,
        .number_to_words = number_to_words,
        .spell_digits = spell_digits,
        .point_word = "Komma",
        .minus_word = "minus",
    };
    std::optional<std::string> spoken = read_decimal(span, kWords);
    // The reading ends in the scale word as written; a noun is said with its capital.
    if (const auto split = split_scale_word(text::trim(span), SCALE_WORDS); spoken && split) {
        spoken->replace(spoken->size() - split->scale.size(), split->scale.size(), scale_word(split->scale));
    }
    return spoken;
}

}  // namespace textnorm::tn::de::decimal
