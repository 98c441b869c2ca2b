#include "textnorm/tn/fr/decimal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/fr/number_words.h"
#include "scale_words.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/scale_word.h"

namespace textnorm::tn::fr::decimal {

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    std::string_view number = text;
    std::string_view scale;
    if (const auto split = split_scale_word(text, kScaleWords)) {
        number = split->number;
        scale = split->scale;
    }
    const char separator = point_first_decimal_mark(number);
    if (separator == 0) return std::nullopt;
    const std::size_t at = number.find(separator);
    if (number.find(separator, at + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view fraction = number.substr(at + 1);
    const auto whole = read_signed_whole(number.substr(0, at));
    if (!whole || !all_ascii_digits(fraction)) return std::nullopt;
    std::string out = (whole->negative && whole->value == 0) ? "moins zero" : number_to_words(whole->value);
    out += " virgule ";
    out += spell_digits(fraction);
    if (!scale.empty()) {
        out += ' ';
        out += scale;
    }
    return out;
}

}  // namespace textnorm::tn::fr::decimal
