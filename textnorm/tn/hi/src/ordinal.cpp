/*
 * Reads a number with an ordinal suffix as romanized Hindi by cutting the suffix, checking that
 * digits remain, and taking the words from a table up to ten or from number_to_words beyond it.
 */
#include "textnorm/tn/hi/ordinal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/hi/number_words.h"
#include "textnorm/tn/integer_text.h"

namespace textnorm::tn::hi::ordinal {

const std::array<std::string_view, 10> ORDINALS{
    "pehla", "doosra", "teesra", "chautha", "paanchvaan", "chhathvaan", "saatvaan", "aathvaan", "nauvaan", "dasvaan",
};

std::optional<std::string> parse(std::string_view span) {
    std::string_view text = text::trim(span);
    if (text.size() < 2) return std::nullopt;
    if (text.size() > 3 && (text.ends_with("vaan") || text.ends_with("veen"))) {
        text.remove_suffix(4);
    } else if (text.ends_with("th") || text.ends_with("st") || text.ends_with("nd") || text.ends_with("rd")) {
        text.remove_suffix(2);
    } else {
        return std::nullopt;
    }
    if (!all_ascii_digits(text)) return std::nullopt;
    const auto value = parse_i64(text);
    if (!value || *value < 1) return std::nullopt;
    if (*value <= 10) return std::string(ORDINALS[static_cast<std::size_t>(*value - 1)]);
    // The suffix joins the last number word without a space, so 21 gives "ikkeesvaan" and 100
    // gives "ek sauvaan".
    return number_to_words(*value) + "vaan";
}

}  // namespace textnorm::tn::hi::ordinal
