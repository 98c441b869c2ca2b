/*
 * Says a number with its unit in two stages. parse first offers the span to say_long_amount, which
 * handles plain digit strings too long for number words and spells them digit by digit; whatever
 * that declines goes to the shared say_measure, which also deals with grouped numbers. Both stages
 * and the two lookup functions work from the same unit table, so a new row takes effect in all of
 * them.
 */
#include "textnorm/tn/hi/measure.h"

#include "textnorm/tn/hi/number_words.h"
#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/spoken_quantity.h"
#include "textnorm/tn/unit_candidates.h"

#include <iterator>

namespace textnorm::tn::hi::measure {

namespace {

// Singular and plural differ only for "h" and "hr" ("ghanta", "ghante"); the other rows repeat one
// form because both fields are always filled.
constexpr UnitRow kUnits[] = {
    {"mm", {"millimetre", "millimetre"}},
    {"cm", {"centimetre", "centimetre"}},
    {"m", {"metre", "metre"}},
    {"km", {"kilometre", "kilometre"}},
    {"in", {"inch", "inch"}},
    {"ft", {"feet", "feet"}},
    {"mi", {"mile", "mile"}},
    {"mg", {"milligram", "milligram"}},
    {"g", {"gram", "gram"}},
    {"kg", {"kilogram", "kilogram"}},
    {"lb", {"pound", "pound"}},
    {"oz", {"aunce", "aunce"}},
    {"t", {"tan", "tan"}},
    {"ml", {"millilitre", "millilitre"}},
    {"l", {"litre", "litre"}},
    {"L", {"litre", "litre"}},
    {"km/h", {"kilometre prati ghanta", "kilometre prati ghanta"}},
    {"mph", {"mile prati ghanta", "mile prati ghanta"}},
    {"m/s", {"metre prati second", "metre prati second"}},
    {"s", {"second", "second"}},
    {"sec", {"second", "second"}},
    {"min", {"minat", "minat"}},
    {"h", {"ghanta", "ghante"}},
    {"hr", {"ghanta", "ghante"}},
    {"°C", {"digri selsiyas", "digri selsiyas"}},
    {"°F", {"digri farenheit", "digri farenheit"}},
    {"KB", {"kilobyte", "kilobyte"}},
    {"MB", {"megabyte", "megabyte"}},
    {"GB", {"gigabyte", "gigabyte"}},
    {"TB", {"terabyte", "terabyte"}},
    {"%", {"pratishat", "pratishat"}},
    {"Hz", {"hertz", "hertz"}},
    {"kHz", {"kilohertz", "kilohertz"}},
    {"MHz", {"megahertz", "megahertz"}},
    {"GHz", {"gigahertz", "gigahertz"}},
};
// A row added or removed must change this count, and the row count noted beside UNITS in the
// header.
static_assert(std::size(kUnits) == 35);

constexpr QuantityWords kQuantityWords{
    .number_to_words = number_to_words,
    .spell_digits = spell_digits,
    .minus = "rhin",
    .decimal_point = "dashmlav",
    .minus_zero = "rhin shunya",
};

// Whole parts of this many significant digits or more are past the number
// words (kharab counts stop below 10^17): they are said digit by digit.
constexpr std::size_t kLongWholeDigits = 18;

// "-", plain digits whose whole part is too long for number words, and an
// optional "." or "," with fraction digits: the digits one by one, then the unit.
std::optional<std::string> say_long_amount(std::string_view span) {
    // Candidates come longest symbol first. One whose remaining text is no plain number is
    // skipped, and a shorter symbol gets its turn.
    for (const UnitRow* row : detail::unit_candidates(UNITS, span)) {
        const std::string_view t = text::trim(span);
        // The subtraction cannot wrap, since a candidate's symbol is known to end the trimmed
        // span.
        std::string_view number = text::trim(t.substr(0, t.size() - row->symbol.size()));
        const bool negative = number.starts_with('-');
        if (negative) number = text::trim(number.substr(1));
        // Only the first mark splits the number. A second one stays in the fraction and fails the
        // digit check below, so grouped forms such as "1,00,000.5" are left to say_measure.
        const std::size_t mark = number.find_first_of(".,");
        const std::string_view whole = number.substr(0, mark);
        const std::string_view fraction = mark == std::string_view::npos ? std::string_view() : number.substr(mark + 1);
        if (!all_ascii_digits(whole) || (mark != std::string_view::npos && (fraction.empty() || !all_ascii_digits(fraction)))) {
            continue;
        }
        const std::size_t lead = whole.find_first_not_of('0');
        // Leading zeros do not count towards the length: "000" and 17 digits is still short enough
        // for say_measure. A whole part of zeros alone has no significant digit and is skipped
        // too.
        if (lead == std::string_view::npos || whole.size() - lead < kLongWholeDigits) continue;
        std::string out = negative ? "rhin " : "";
        // Spells the whole part as written, with any leading zeros.
        out += spell_digits(whole);
        if (!fraction.empty()) {
            out += " dashmlav ";
            out += spell_digits(fraction);
        }
        out += ' ';
        // The plural always fits, as a whole part this long is far above one.
        out += row->info.plural;
        return out;
    }
    return std::nullopt;
}

}  // namespace

const std::span<const UnitRow> UNITS{kUnits};

std::optional<UnitInfo> lookup_unit(std::string_view symbol) {
    return detail::lookup_unit(UNITS, symbol);
}

std::vector<const UnitRow*> unit_candidates(std::string_view span) {
    return detail::unit_candidates(UNITS, span);
}

std::optional<std::string> parse(std::string_view span) {
    if (auto long_amount = say_long_amount(span)) return long_amount;
    return say_measure(span, UNITS, kQuantityWords);
}

}  // namespace textnorm::tn::hi::measure
