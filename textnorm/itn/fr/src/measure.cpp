/*
 * Writes a spoken French quantity as a number and a unit symbol, "vingt degrés celsius" as "20
 * °C". parse matches the end of the text against the unit tables, rates and speeds first, then
 * areas and volumes, then simple units, and hands the words in front of the unit to parse_number.
 * That in turn chooses between the decimal reader and the cardinal reader. The same tables feed
 * the word test behind reach, so matching and reach follow one list of units.
 */
#include "textnorm/itn/fr/measure.h"

#include "fr_text.h"
#include "textnorm/itn/fr/cardinal.h"
#include "textnorm/itn/fr/decimal.h"
#include "textnorm/text_util.h"

#include <array>
#include <span>
#include <utility>

namespace textnorm::itn::fr::measure {

namespace {

using Unit = std::pair<std::string_view, std::string_view>;

// The leading space in the names of these four tables holds a match to a word boundary. Without it
// "deux centimètres" would match "mètres", which stands earlier in kSimpleUnits, and leave "deux
// centi" as the number.
constexpr std::array<Unit, 9> kRates = {{
    {" par kilomètre carré", "/km²"},
    {" par mètre carré", "/m²"},
    {" par mètre cube", "/m³"},
    {" par kilomètre", "/km"},
    {" par mètre", "/m"},
    {" par seconde", "/s"},
    {" par heure", "/h"},
    {" par minute", "/min"},
    {" par litre", "/l"},
}};

constexpr std::array<Unit, 6> kSpeeds = {{
    {" kilomètres par heure", "km/h"},
    {" kilomètre par heure", "km/h"},
    {" kilomètres heure", "km/h"},
    {" kilomètre heure", "km/h"},
    {" mètres par seconde", "m/s"},
    {" mètre par seconde", "m/s"},
}};

constexpr std::array<Unit, 10> kAreasAndVolumes = {{
    {" kilomètres carrés", "km²"},
    {" kilomètre carré", "km²"},
    {" mètres carrés", "m²"},
    {" mètre carré", "m²"},
    {" centimètres carrés", "cm²"},
    {" centimètre carré", "cm²"},
    {" mètres cubes", "m³"},
    {" mètre cube", "m³"},
    {" centimètres cubes", "cm³"},
    {" centimètre cube", "cm³"},
}};

constexpr std::array<Unit, 42> kSimpleUnits = {{
    {" kilomètres", "km"},      {" kilomètre", "km"},      {" mètres", "m"},
    {" mètre", "m"},            {" centimètres", "cm"},    {" centimètre", "cm"},
    {" millimètres", "mm"},     {" millimètre", "mm"},     {" micromètres", "µm"},
    {" micromètre", "µm"},      {" kilogrammes", "kg"},    {" kilogramme", "kg"},
    {" grammes", "g"},          {" gramme", "g"},          {" tonnes", "t"},
    {" tonne", "t"},            {" litres", "l"},          {" litre", "l"},
    {" millilitres", "ml"},     {" millilitre", "ml"},     {" heures", "h"},
    {" heure", "h"},            {" minutes", "min"},       {" minute", "min"},
    {" secondes", "s"},         {" seconde", "s"},         {" degrés celsius", "°C"},
    {" degré celsius", "°C"},   {" degrés", "°"},          {" degré", "°"},
    {" gigaoctets", "Go"},      {" gigaoctet", "Go"},      {" mégaoctets", "Mo"},
    {" mégaoctet", "Mo"},       {" kilooctets", "Ko"},     {" kilooctet", "Ko"},
    {" kilowatts", "kW"},       {" kilowatt", "kW"},       {" watts", "W"},
    {" watt", "W"},             {" pour cent", "%"},       {" pourcent", "%"},
}};

// The first match wins, and the result points into the table itself; null means no entry fits.
const Unit* find_unit(std::string_view text, std::span<const Unit> table) {
    for (const Unit& unit : table) {
        if (text.ends_with(unit.first)) return &unit;
    }
    return nullptr;
}

// The text must end with this unit's name, as a hit from find_unit ensures; a shorter text would
// make the length wrap.
std::string_view number_words(std::string_view text, const Unit& unit) {
    return text::trim(text.substr(0, text.size() - unit.first.size()));
}

// "{number} {unit}" for a rate or a speed; nothing when the words do not read.
std::optional<std::string> rate_or_speed(std::string_view text, std::span<const Unit> table) {
    const Unit* unit = find_unit(text, table);
    if (unit == nullptr) return std::nullopt;
    const auto number = parse_number(number_words(text, *unit));
    if (!number) return std::nullopt;
    return *number + " " + std::string(unit->second);
}

}  // namespace

std::optional<std::string> parse_number(std::string_view words) {
    if (words == "zéro" || words == "zero") return std::string("0");
    if (words.empty()) return std::nullopt;
    // The decimal reader also takes a scale word, so the number may come back as "2,5 millions"
    // with the unit still to be added.
    if (words.find("virgule") != std::string_view::npos) return decimal::parse(words);
    const auto value = cardinal::words_to_number(words);
    if (!value) return std::nullopt;
    std::string digits = detail::to_decimal(*value);
    // The sign is set aside because group_thousands counts characters: "-123" would come out as "-
    // 123".
    if (*value < 0) return "-" + detail::group_thousands(std::string_view(digits).substr(1));
    return detail::group_thousands(digits);
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string lowered = detail::lowered(span);
    std::string_view text = lowered;
    // "cent kilomètres par heure" also ends with the rate " par heure", but "cent kilomètres" is
    // no number, so the failed rate has to fall through to kSpeeds, which gives "100 km/h".
    if (auto written = rate_or_speed(text, kRates)) return written;
    if (auto written = rate_or_speed(text, kSpeeds)) return written;

    bool negative = false;
    // The sign comes off only now; rates and speeds were tried with "moins" still in the text.
    // "moins cinq degrés" becomes "-5 °".
    if (text.size() >= 6 && text.starts_with("moins ")) {
        negative = true;
        text.remove_prefix(6);
    }
    // No simple unit ends in "carré" or "cube", singular or plural, so the two tables cannot both
    // match.
    const Unit* unit = find_unit(text, kAreasAndVolumes);
    if (unit == nullptr) unit = find_unit(text, kSimpleUnits);
    if (unit == nullptr) return std::nullopt;
    const auto number = parse_number(number_words(text, *unit));
    if (!number) return std::nullopt;
    return (negative ? "-" : "") + *number + " " + std::string(unit->second);
}

namespace {

// Every reading ends with a unit, a rate or a speed of the tables.
bool holds_fr_unit_word(std::string_view token_lower) {
    static const PhraseWords words = [] {
        std::vector<std::string_view> phrases;
        // The leading space serves only the match at the end of a text, so it is trimmed off for
        // the token test. The words of a new unit must also be spelled by the pieces in
        // fr_text.cpp, or reach stops before them.
        for (const Unit& unit : kSimpleUnits) phrases.push_back(text::trim(unit.first));
        for (const Unit& unit : kAreasAndVolumes) phrases.push_back(text::trim(unit.first));
        for (const Unit& unit : kRates) phrases.push_back(text::trim(unit.first));
        for (const Unit& unit : kSpeeds) phrases.push_back(text::trim(unit.first));
        return PhraseWords(phrases);
    }();
    return words.held_by(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_fr_unit_word);
}

}  // namespace textnorm::itn::fr::measure
