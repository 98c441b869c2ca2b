#include "textnorm/tn/hi/measure.h"

#include "textnorm/tn/hi/number_words.h"
#include "textnorm/tn/spoken_quantity.h"
#include "textnorm/tn/unit_candidates.h"

#include <iterator>

namespace textnorm::tn::hi::measure {

namespace {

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
static_assert(std::size(kUnits) == 35);

constexpr QuantityWords kQuantityWords{
    .number_to_words = number_to_words,
    .spell_digits = spell_digits,
    .minus = "rhin",
    .decimal_point = "dashmlav",
    .minus_zero = "rhin shunya",
};

}  // namespace

const std::span<const UnitRow> UNITS{kUnits};

std::optional<UnitInfo> lookup_unit(std::string_view symbol) {
    return detail::lookup_unit(UNITS, symbol);
}

std::vector<const UnitRow*> unit_candidates(std::string_view span) {
    return detail::unit_candidates(UNITS, span);
}

std::optional<std::string> parse(std::string_view span) {
    return say_measure(span, UNITS, kQuantityWords);
}

}  // namespace textnorm::tn::hi::measure
