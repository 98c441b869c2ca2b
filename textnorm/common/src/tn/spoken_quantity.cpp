/*
 * Says an amount together with its unit. say_measure gives detail::speak_measure a callback that
 * passes a number and the forms of its unit to say_quantity, which checks the number, splits it
 * and picks singular or plural. Numbers that cannot be parsed yield nullopt.
 */
#include "textnorm/tn/spoken_quantity.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/number_chars.h"

namespace textnorm::tn {

std::optional<std::string> say_quantity(std::string_view number, std::string_view singular, std::string_view plural,
                                        const QuantityWords& words) {
    number = text::trim(number);
    if (number.empty()) return std::nullopt;
    const bool negative = number.starts_with('-');
    // Trimmed again after the sign, so "- 5" is read like "-5".
    if (negative) number = text::trim(number.substr(1));
    if (!is_grouped_number(number)) return std::nullopt;
    const std::string reduced = keep_number_chars(number);
    if (reduced.empty()) return std::nullopt;
    const auto parts = split_amount(reduced);
    if (!parts) return std::nullopt;
    // With a fraction the unit is plural whatever the value, so "1.0" takes the plural too. The
    // minus is said here because units was parsed without it; "-0.5" would otherwise lose its
    // sign. Missing units, as in ".5", count as 0.
    if (parts->fraction) {
        std::int64_t units = 0;
        if (!parts->units.empty()) {
            const auto value = parse_i64(parts->units);
            if (!value) return std::nullopt;
            units = *value;
        }
        if (!all_ascii_digits(*parts->fraction)) return std::nullopt;
        std::string out = negative ? std::string(words.minus) + " " : std::string();
        out += words.number_to_words(units);
        out += ' ';
        out += words.decimal_point;
        out += ' ';
        out += words.spell_digits(*parts->fraction);
        out += ' ';
        out += plural;
        return out;
    }
    // Read with its sign so the most negative value fits.
    const auto value = parse_i64((negative ? "-" : "") + parts->units);
    if (!value) return std::nullopt;
    // Only 1 and -1 take the singular; 0 takes the plural.
    const bool one = *value == 1 || *value == -1;
    // "-0" parses to 0 and loses its sign, so it needs a text of its own.
    const std::string spoken =
        (negative && *value == 0) ? std::string(words.minus_zero) : words.number_to_words(*value);
    return spoken + " " + std::string(one ? singular : plural);
}

std::optional<std::string> say_measure(std::string_view span, std::span<const UnitRowOf<PluralUnit>> units,
                                       const QuantityWords& words) {
    return detail::speak_measure(units, span, [&words](std::string_view number, const PluralUnit& unit) {
        return say_quantity(number, unit.singular, unit.plural, words);
    });
}

}  // namespace textnorm::tn
