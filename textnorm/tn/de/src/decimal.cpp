#include "textnorm/tn/de/decimal.h"

#include "textnorm/tn/de/number_words.h"
#include "signed_digits.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/scale_word.h"

#include <array>
#include <cstdint>

namespace textnorm::tn::de::decimal {

namespace {

// Tested in this order, so a plural is found before its singular.
constexpr std::array<std::string_view, 9> kScales{
    "billiarden", "billiarde", "billionen", "billion", "milliarden", "milliarde", "millionen", "million", "tausend",
};

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;

    std::string_view number = text;
    std::string_view scale;
    if (const auto split = split_scale_word(text, kScales)) {
        number = split->number;
        scale = split->scale;
    }

    const std::size_t comma = number.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view fraction = number.substr(comma + 1);
    if (fraction.find(',') != std::string_view::npos) return std::nullopt;

    const auto whole = read_signed_whole(number.substr(0, comma));
    if (!whole || !all_ascii_digits(fraction)) return std::nullopt;

    std::string out = detail::signed_words(whole->value, whole->negative, number_to_words, "minus");
    out += " komma ";
    out += spell_digits(fraction);
    if (!scale.empty()) {
        out += ' ';
        out += scale;
    }
    return out;
}

}  // namespace textnorm::tn::de::decimal
