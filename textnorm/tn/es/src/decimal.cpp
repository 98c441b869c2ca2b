#include "textnorm/tn/es/decimal.h"

#include "textnorm/tn/es/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/scale_word.h"

#include <array>
#include <cstdint>

namespace textnorm::tn::es::decimal {

namespace {

// Tested in this order: "mil millones" before "millones", plurals first.
constexpr std::array<std::string_view, 6> kScales{
    "billones", "billon", "mil millones", "millones", "millon", "mil",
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

    const char separator = point_first_decimal_mark(number);
    if (separator == 0) return std::nullopt;
    const std::size_t at = number.find(separator);
    const std::string_view fraction = number.substr(at + 1);
    const auto whole = read_signed_whole(number.substr(0, at));
    if (!whole || !all_ascii_digits(fraction)) return std::nullopt;

    std::string out = "";
    if (whole->negative && whole->value == 0) out = "menos ";
    out += number_to_words(whole->value);
    out += " coma ";
    out += spell_digits(fraction);
    if (!scale.empty()) {
        out += ' ';
        out += scale;
    }
    return out;
}

}  // namespace textnorm::tn::es::decimal
