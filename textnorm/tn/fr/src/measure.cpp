/*
 * Reads quantities with a unit in French by combining a table of unit symbols with a small set of
 * number words. The three functions add no logic of their own: each passes the table on to a
 * shared helper, so a new unit needs only a new row here.
 */
#include "textnorm/tn/fr/measure.h"

#include "textnorm/tn/fr/number_words.h"
#include "textnorm/tn/spoken_quantity.h"
#include "textnorm/tn/unit_candidates.h"

#include <iterator>

namespace textnorm::tn::fr::measure {

namespace {

// Each row holds a symbol with its singular and plural; units that do not change, such as hertz,
// repeat the same form. A unit with several symbols has a row for each, as with l and L.
constexpr UnitRow kUnits[] = {
    {"mm", {"millimetre", "millimetres"}},
    {"cm", {"centimetre", "centimetres"}},
    {"m", {"metre", "metres"}},
    {"km", {"kilometre", "kilometres"}},
    {"in", {"pouce", "pouces"}},
    {"ft", {"pied", "pieds"}},
    {"mi", {"mile", "miles"}},
    {"mg", {"milligramme", "milligrammes"}},
    {"g", {"gramme", "grammes"}},
    {"kg", {"kilogramme", "kilogrammes"}},
    {"lb", {"livre", "livres"}},
    {"oz", {"once", "onces"}},
    {"t", {"tonne", "tonnes"}},
    {"ml", {"millilitre", "millilitres"}},
    {"l", {"litre", "litres"}},
    {"L", {"litre", "litres"}},
    {"km/h", {"kilometre par heure", "kilometres par heure"}},
    {"mph", {"mile par heure", "miles par heure"}},
    {"m/s", {"metre par seconde", "metres par seconde"}},
    {"s", {"seconde", "secondes"}},
    {"sec", {"seconde", "secondes"}},
    {"min", {"minute", "minutes"}},
    {"h", {"heure", "heures"}},
    {"hr", {"heure", "heures"}},
    {"°C", {"degre celsius", "degres celsius"}},
    {"°F", {"degre fahrenheit", "degres fahrenheit"}},
    {"KB", {"kilooctet", "kilooctets"}},
    {"MB", {"megaoctet", "megaoctets"}},
    {"GB", {"gigaoctet", "gigaoctets"}},
    {"TB", {"teraoctet", "teraoctets"}},
    {"%", {"pour cent", "pour cent"}},
    {"Hz", {"hertz", "hertz"}},
    {"kHz", {"kilohertz", "kilohertz"}},
    {"MHz", {"megahertz", "megahertz"}},
    {"GHz", {"gigahertz", "gigahertz"}},
};
// Stops the build when a row is added or lost without this count being changed too.
static_assert(std::size(kUnits) == 35);

// The phrase for minus zero is stored whole because an integer has no negative zero:
// number_to_words would say just "zero" for the whole part of -0,5.
constexpr QuantityWords kQuantityWords{
    .number_to_words = number_to_words,
    .spell_digits = spell_digits,
    .minus = "moins",
    .decimal_point = "virgule",
    .minus_zero = "moins zero",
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

}  // namespace textnorm::tn::fr::measure
