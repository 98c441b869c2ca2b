#include "textnorm/tn/hi/decimal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/hi/number_words.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/scale_word.h"

#include <array>

namespace textnorm::tn::hi::decimal {

namespace {

constexpr std::array<std::string_view, 3> kScaleWords{"crore", "lakh", "hazaar"};

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    std::string_view number = text;
    std::string_view scale;
    if (const auto split = split_scale_word(text, kScaleWords)) {
        number = split->number;
        scale = split->scale;
    }
    const std::size_t point = number.find('.');
    if (point == std::string_view::npos || number.find('.', point + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view fraction = number.substr(point + 1);
    const auto whole = read_signed_whole(number.substr(0, point));
    if (!whole || !all_ascii_digits(fraction)) return std::nullopt;
    std::string out = (whole->negative && whole->value == 0) ? "rhin shunya" : number_to_words(whole->value);
    out += " dashmlav ";
    out += spell_digits(fraction);
    if (!scale.empty()) {
        out += ' ';
        out += scale;
    }
    return out;
}

}  // namespace textnorm::tn::hi::decimal
