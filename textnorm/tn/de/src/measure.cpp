/*
 * Says a number with its unit in German, with the noun in the singular or plural as the number
 * asks. parse hands the span to the shared speak_measure along with the unit table, and
 * speak_with_unit is the callback that words the number found beside a unit. A whole number and
 * one with a decimal mark take separate paths there, and a number that can't be read gives
 * nothing.
 */
#include "textnorm/tn/de/measure.h"

#include "textnorm/tn/de/number_words.h"
#include "signed_digits.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/number_chars.h"
#include "textnorm/tn/unit_candidates.h"

#include <array>
#include <cstdint>

namespace textnorm::tn::de::measure {

namespace {

// The singular is said after one, with its article ("eine Stunde").
constexpr std::array<UnitRow, 35> kUnits{{
    {"mm", {"ein Millimeter", "Millimeter"}},
    {"cm", {"ein Zentimeter", "Zentimeter"}},
    {"m", {"ein Meter", "Meter"}},
    {"km", {"ein Kilometer", "Kilometer"}},
    {"in", {"ein Zoll", "Zoll"}},
    {"ft", {"ein Fuß", "Fuß"}},
    {"mi", {"eine Meile", "Meilen"}},
    {"mg", {"ein Milligramm", "Milligramm"}},
    {"g", {"ein Gramm", "Gramm"}},
    {"kg", {"ein Kilogramm", "Kilogramm"}},
    {"lb", {"ein Pfund", "Pfund"}},
    {"oz", {"eine Unze", "Unzen"}},
    {"t", {"eine Tonne", "Tonnen"}},
    {"ml", {"ein Milliliter", "Milliliter"}},
    {"l", {"ein Liter", "Liter"}},
    {"L", {"ein Liter", "Liter"}},
    {"km/h", {"ein Kilometer pro Stunde", "Kilometer pro Stunde"}},
    {"mph", {"eine Meile pro Stunde", "Meilen pro Stunde"}},
    {"m/s", {"ein Meter pro Sekunde", "Meter pro Sekunde"}},
    {"s", {"eine Sekunde", "Sekunden"}},
    {"sec", {"eine Sekunde", "Sekunden"}},
    {"min", {"eine Minute", "Minuten"}},
    {"h", {"eine Stunde", "Stunden"}},
    {"hr", {"eine Stunde", "Stunden"}},
    {"\u00B0C", {"ein Grad Celsius", "Grad Celsius"}},
    {"\u00B0F", {"ein Grad Fahrenheit", "Grad Fahrenheit"}},
    {"KB", {"ein Kilobyte", "Kilobyte"}},
    {"MB", {"ein Megabyte", "Megabyte"}},
    {"GB", {"ein Gigabyte", "Gigabyte"}},
    {"TB", {"ein Terabyte", "Terabyte"}},
    {"%", {"ein Prozent", "Prozent"}},
    {"Hz", {"ein Hertz", "Hertz"}},
    {"kHz", {"ein Kilohertz", "Kilohertz"}},
    {"MHz", {"ein Megahertz", "Megahertz"}},
    {"GHz", {"ein Gigahertz", "Gigahertz"}},
}};

// The minus is taken off first and carried as a flag: "-2,5" with "km" is split into 2 and "5" and
// becomes "minus zwei Komma fünf Kilometer".
std::optional<std::string> speak_with_unit(std::string_view number_text, const UnitInfo& unit) {
    bool negative = false;
    if (number_text.starts_with('-')) {
        negative = true;
        number_text = text::trim(number_text.substr(1));
    }
    if (!is_grouped_number(number_text)) return std::nullopt;
    std::string reduced = keep_number_chars(number_text);
    // Full stops that group thousands must go before the search for a decimal mark, or "1.500"
    // would be split at its full stop and read as a fraction.
    if (is_point_grouped(reduced)) reduced = keep_ascii_digits(reduced);

    // A comma wins over a full stop as the decimal mark. Without a comma a full stop left in the
    // text is the mark, and it is said "Komma" as well.
    const char mark = reduced.find(',') != std::string::npos ? ',' : '.';
    const std::size_t at = reduced.find(mark);
    if (at != std::string::npos) {
        const std::string_view whole = std::string_view(reduced).substr(0, at);
        const std::string_view fraction = std::string_view(reduced).substr(at + 1);
        // A second mark of the same kind, as in "1,2,3", is no decimal number.
        if (fraction.find(mark) != std::string_view::npos) return std::nullopt;
        // With nothing before the mark the whole part stays 0, so ",5" is said as "null Komma
        // fünf".
        std::int64_t value = 0;
        if (!whole.empty()) {
            const auto parsed = detail::read_signed(whole, negative);
            if (!parsed) return std::nullopt;
            value = *parsed;
        }
        // The flag goes along beside the value because a zero can't hold a sign: in "-0,5" the
        // whole part is 0 and only the flag still knows of the minus.
        std::string out = detail::signed_words(value, negative, number_to_words, "minus");
        out += " Komma ";
        out += spell_digits(fraction);
        out += ' ';
        // A number with a decimal mark takes the plural whatever its value: "1,5 h" ends in
        // "Stunden".
        out += unit.plural;
        return out;
    }

    const auto value = detail::read_signed(reduced, negative);
    if (!value) return std::nullopt;
    // One, with or without its minus, is said by the singular with its article.
    if (*value == 1 || *value == -1) return (negative ? "minus " : "") + std::string(unit.singular);
    return detail::signed_words(*value, negative, number_to_words, "minus") + " " + std::string(unit.plural);
}

}  // namespace

// A view of the static table above, so it stays valid as long as the program runs.
const std::span<const UnitRow> UNITS{kUnits};

// Passes the same in_is_a_word setting as parse, so that both treat "in", which is a unit here and
// also a common German word, by one rule. Change the two together.
bool unit_matches(std::string_view text, std::string_view symbol) {
    return tn::detail::ends_with_unit(text, symbol, tn::detail::in_is_a_word);
}

std::optional<std::string> parse(std::string_view span) {
    return tn::detail::speak_measure(UNITS, span, speak_with_unit, tn::detail::in_is_a_word);
}

}  // namespace textnorm::tn::de::measure
