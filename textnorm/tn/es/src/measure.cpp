/*
 * Turns a number with a unit into Spanish words. parse hands the unit table and speak_with_unit to
 * the shared measure reader, which calls back with the number text and the unit's names. The
 * callback normalises the number, then takes either the decimal path, which ends in the plural, or
 * the whole-number path, which picks singular or plural and shortens a final "uno".
 */
#include "textnorm/tn/es/measure.h"

#include "textnorm/tn/es/money.h"
#include "textnorm/tn/es/number_words.h"
#include "group_points.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/number_chars.h"
#include "textnorm/tn/unit_candidates.h"

#include <array>
#include <cstdint>

namespace textnorm::tn::es::measure {

namespace {

// The size is written out: a 36th row fails to compile, while a removed row would leave an empty
// one at the end unless the size, and the count in the test, change with it.
constexpr std::array<UnitRow, 35> kUnits{{
    {"mm", {"milímetro", "milímetros"}},
    {"cm", {"centímetro", "centímetros"}},
    {"m", {"metro", "metros"}},
    {"km", {"kilómetro", "kilómetros"}},
    {"in", {"pulgada", "pulgadas"}},
    {"ft", {"pie", "pies"}},
    {"mi", {"milla", "millas"}},
    {"mg", {"miligramo", "miligramos"}},
    {"g", {"gramo", "gramos"}},
    {"kg", {"kilogramo", "kilogramos"}},
    {"lb", {"libra", "libras"}},
    {"oz", {"onza", "onzas"}},
    {"t", {"tonelada", "toneladas"}},
    {"ml", {"mililitro", "mililitros"}},
    {"l", {"litro", "litros"}},
    {"L", {"litro", "litros"}},
    {"km/h", {"kilómetro por hora", "kilómetros por hora"}},
    {"mph", {"milla por hora", "millas por hora"}},
    {"m/s", {"metro por segundo", "metros por segundo"}},
    {"s", {"segundo", "segundos"}},
    {"sec", {"segundo", "segundos"}},
    {"min", {"minuto", "minutos"}},
    {"h", {"hora", "horas"}},
    {"hr", {"hora", "horas"}},
    {"\u00B0C", {"grado celsius", "grados celsius"}},
    {"\u00B0F", {"grado fahrenheit", "grados fahrenheit"}},
    {"KB", {"kilobyte", "kilobytes"}},
    {"MB", {"megabyte", "megabytes"}},
    {"GB", {"gigabyte", "gigabytes"}},
    {"TB", {"terabyte", "terabytes"}},
    {"%", {"por ciento", "por ciento"}},
    {"Hz", {"hercio", "hercios"}},
    {"kHz", {"kilohercio", "kilohercios"}},
    {"MHz", {"megahercio", "megahercios"}},
    {"GHz", {"gigahercio", "gigahercios"}},
}};

std::optional<std::string> speak_with_unit(std::string_view number_text, const UnitInfo& unit) {
    bool negative = false;
    if (number_text.starts_with('-')) {
        negative = true;
        number_text = text::trim(number_text.substr(1));
    }
    if (!is_grouped_number(number_text)) return std::nullopt;
    const auto ungrouped = without_group_points(number_text);
    const std::string reduced = keep_number_chars(ungrouped ? std::string_view(*ungrouped) : number_text);
    // The sign is put back before parsing, not applied afterwards, because -9223372036854775808
    // fits 64 bits while its magnitude alone does not.
    const std::string sign = negative ? "-" : "";

    // A comma wins over a point as the decimal mark. "1.234,5" has already become "1234,5", so it
    // splits into 1234 and 5.
    const char separator = reduced.find(',') != std::string::npos ? ',' : '.';
    const std::size_t at = reduced.find(separator);
    if (at != std::string::npos) {
        const std::string_view whole = std::string_view(reduced).substr(0, at);
        std::int64_t value = 0;
        // An empty whole part counts as zero: ",5" reads "cero coma cinco".
        if (!whole.empty()) {
            if (!all_ascii_digits(whole)) return std::nullopt;
            const auto parsed = parse_i64(sign + std::string(whole));
            if (!parsed) return std::nullopt;
            value = *parsed;
        }
        // Zero has no sign as an integer, so "-0,5" needs its "menos" added here; for "-1,5"
        // number_to_words(-1) already says it.
        std::string out = negative && value == 0 ? "menos " : "";
        out += number_to_words(value);
        out += " coma ";
        out += spell_digits(std::string_view(reduced).substr(at + 1));
        out += ' ';
        out += unit.plural;
        return out;
    }

    const auto value = parse_i64(sign + reduced);
    if (!value) return std::nullopt;
    const std::string words = negative && *value == 0 ? "menos cero" : number_to_words(*value);
    const bool one = *value == 1 || *value == -1;
    // "-1" becomes "menos uno", then "menos un", and takes the singular; 21 becomes "veintiún"
    // with the plural.
    return money::shorten_uno(words) + " " + std::string(one ? unit.singular : unit.plural);
}

}  // namespace

const std::span<const UnitRow> UNITS{kUnits};

std::optional<std::string> parse(std::string_view span) {
    return tn::detail::speak_measure(UNITS, span, speak_with_unit);
}

}  // namespace textnorm::tn::es::measure
