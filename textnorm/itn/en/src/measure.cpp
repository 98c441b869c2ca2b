/*
 * Writes a spoken quantity as a number and a unit symbol: "ten square meters" becomes 10 m². parse
 * picks a reader by the shape of the text, trying fixed phrases first, then "per square", "per
 * cubic" and plain "per"; general is the last resort for each of them. The readers cut the text
 * into number words, which go to write_number, and unit words, which are looked up in the two
 * constant tables. If either half cannot be read, there is no result.
 */
#include "textnorm/itn/en/measure.h"

#include "textnorm/itn/en/cardinal.h"
#include "textnorm/itn/en/decimal.h"
#include "textnorm/int128.h"
#include "textnorm/text_util.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>

namespace textnorm::itn::en::measure {

namespace {

// Order matters, since number_and_unit takes the first row that ends the text: " kilo watt hours"
// has to come before " watt hours", and that before " hours". The leading space keeps a match on a
// word boundary, so " meters" does not match the end of "kilometers". The array size must equal
// the number of rows: a spare element would hold an empty phrase, and every text ends with that.
constexpr std::array<UnitRow, 90> kUnitRows = {{
    {" kilo watt hours", "kWh"},     {" giga watt hours", "gWh"},       {" mega watt hours", "MWh"},
    {" watt hours", "Wh"},           {" kilograms force", "kgf"},       {" astronomical units", "au"},
    {" miles per hour", "mph"},      {" kilometers per hour", "km/h"},  {" square kilometers", "km²"},
    {" square kilometer", "km²"},    {" square meters", "m²"},          {" square meter", "m²"},
    {" square feet", "sq ft"},       {" square foot", "sq ft"},         {" square miles", "sq mi"},
    {" square mile", "sq mi"},       {" cubic meters", "m³"},           {" cubic meter", "m³"},
    {" cubic deci meters", "dm³"},   {" cubic decimeters", "dm³"},      {" peta bytes", "pb"},
    {" petabytes", "pb"},            {" giga bytes", "gb"},             {" gigabytes", "gb"},
    {" mega bytes", "mb"},           {" megabytes", "mb"},              {" kilo bytes", "kb"},
    {" kilobytes", "kb"},            {" kilobits", "kb"},               {" bytes", "b"},
    {" megawatts", "mW"},            {" megawatt", "mW"},               {" kilowatts", "kW"},
    {" kilowatt", "kW"},             {" gigawatts", "gW"},              {" watts", "W"},
    {" watt", "W"},                  {" horsepower", "hp"},             {" gigabits per second", "gbps"},
    {" gigabit per second", "gbps"}, {" megabits per second", "mbps"},  {" megabit per second", "mbps"},
    {" degrees celsius", "°C"},      {" degree celsius", "°C"},         {" degrees fahrenheit", "°F"},
    {" degree fahrenheit", "°F"},    {" kelvin", "K"},                  {" megahertz", "mhz"},
    {" kilohertz", "khz"},           {" hertz", "hz"},                  {" milli volt", "mv"},
    {" millivolts", "mv"},           {" volts", "v"},                   {" volt", "v"},
    {" mega siemens", "ms"},         {" micrometers", "μm"},            {" micrometer", "μm"},
    {" nanometers", "nm"},           {" nanometer", "nm"},              {" millimeters", "mm"},
    {" millimeter", "mm"},           {" centimeters", "cm"},            {" centimeter", "cm"},
    {" kilometers", "km"},           {" kilometer", "km"},              {" meters", "m"},
    {" meter", "m"},                 {" feet", "ft"},                   {" foot", "ft"},
    {" miles", "mi"},                {" mile", "mi"},                   {" ounces", "oz"},
    {" ounce", "oz"},                {" kilograms", "kg"},              {" kilogram", "kg"},
    {" grams", "g"},                 {" gram", "g"},                    {" kilo liters", "kl"},
    {" milliliters", "ml"},          {" milliliter", "ml"},             {" liters", "l"},
    {" liter", "l"},                 {" c c", "cc"},                    {" hectares", "ha"},
    {" hectare", "ha"},              {" hours", "h"},                   {" hour", "h"},
    {" lumens", "lm"},               {" lumen", "lm"},                  {" percent", "%"},
}};

struct UnitWord {
    std::string_view word;
    std::string_view symbol;
};

// Only unit_symbol reads these for a symbol, after the rows above. Some words, such as "second"
// and "litre", have no row, so they give a symbol after "per", "square" or "cubic" but not
// straight after a number: "five seconds" is not written as a measure.
constexpr std::array<UnitWord, 38> kUnitWords = {{
    {"foot", "ft"},        {"feet", "ft"},         {"mile", "mi"},          {"miles", "mi"},
    {"hour", "h"},         {"hours", "h"},         {"gram", "g"},           {"grams", "g"},
    {"meter", "m"},        {"meters", "m"},        {"liter", "l"},          {"liters", "l"},
    {"litre", "l"},        {"litres", "l"},        {"second", "s"},         {"seconds", "s"},
    {"minute", "min"},     {"minutes", "min"},     {"hectare", "ha"},       {"hectares", "ha"},
    {"kilogram", "kg"},    {"kilograms", "kg"},    {"kilometer", "km"},     {"kilometers", "km"},
    {"decimeter", "dm"},   {"decimeters", "dm"},   {"deci meter", "dm"},    {"deci meters", "dm"},
    {"centimeter", "cm"},  {"centimeters", "cm"},  {"millimeter", "mm"},    {"millimeters", "mm"},
    {"micrometer", "μm"},  {"micrometers", "μm"},  {"nanometer", "nm"},     {"nanometers", "nm"},
    {"milliliter", "ml"},  {"milliliters", "ml"},
}};

// Every word of a unit phrase, of its form without trailing "s" (which
// unit_symbol also reads: "degrees celsiu") and of the unit words, and the
// words that join a number to a unit.
bool is_unit_word(std::string_view word) {
    // Built once, on the first call. The set holds views, which stay valid because both tables are
    // constants made of string literals.
    static const std::set<std::string_view, std::less<>> words = [] {
        std::set<std::string_view, std::less<>> out{"per", "square", "cubic"};
        const auto add_words = [&out](std::string_view phrase) {
            for (const auto w : text::split_white_space(phrase)) out.insert(w);
        };
        for (const auto& row : kUnitRows) {
            std::string_view stem = text::trim(row.spoken);
            add_words(stem);
            while (stem.ends_with('s')) stem.remove_suffix(1);
            add_words(stem);
        }
        for (const auto& entry : kUnitWords) add_words(entry.word);
        return out;
    }();
    return words.count(word) != 0;
}

// A measure is a number and a unit, so each of its words is one of either.
bool is_measure_word(std::string_view word) { return decimal::is_number_word(word) || is_unit_word(word); }

bool is_measure_token(std::string_view token) { return cardinal::pieces_pass(token, is_measure_word); }

// The number rule: a "point" number is a written decimal, anything else a
// whole number; nothing when the chosen reader gives nothing.
std::optional<std::string> write_number(std::string_view number) {
    number = text::trim(number);
    if (number.find(" point ") != std::string_view::npos ||
        (number.size() >= 6 && number.starts_with("point "))) {
        // The decimal reader also keeps a scale word, so "two point five million" comes back as
        // "2.5 million"; "point five" comes back as ".5", with no zero added.
        return decimal::parse(number);
    }
    const auto value = cardinal::words_to_number(number);
    if (!value) return std::nullopt;
    return to_decimal(*value);
}

// Unit symbol of the words after "square" or "cubic".
std::optional<std::string> shaped_unit(std::string_view word, std::string_view power) {
    auto unit = unit_symbol(word);
    if (!unit) return std::nullopt;
    // Only areas in feet and miles get the "sq" form. "cubic feet" goes on to the last line and
    // becomes ft³.
    if (power == "²" && *unit == "ft") return "sq ft";
    if (power == "²" && *unit == "mi") return "sq mi";
    return *unit + std::string(power);
}

// "{} {}/{}": a quantity per unit ("ten meters per second" -> 10 m/s).
std::optional<std::string> per_unit(std::string_view number, std::string_view unit) {
    auto pair = number_and_unit(text::trim(number));
    if (!pair) return std::nullopt;
    // The unit after "per" is looked up alone, which is where kUnitWords helps: "second" has no
    // row but gives "s".
    auto second = unit_symbol(unit);
    if (!second) return std::nullopt;
    return pair->first + ' ' + pair->second + '/' + *second;
}

// "{} /{}²" and "{} /{}³": a count per square or cubic unit.
std::optional<std::string> per_shaped(std::string_view t, std::size_t at, std::string_view keyword,
                                      std::string_view power) {
    const auto number = write_number(t.substr(0, at));
    if (!number) return std::nullopt;
    const auto unit = unit_symbol(t.substr(at + keyword.size()));
    if (!unit) return std::nullopt;
    // unit_symbol is used here and not shaped_unit, so "ten per square mile" becomes "10 /mi²",
    // without the "sq mi" form.
    return *number + " /" + *unit + std::string(power);
}

std::optional<std::string> general(std::string_view t) {
    auto pair = number_and_unit(t);
    if (!pair) return std::nullopt;
    return pair->first + ' ' + pair->second;
}

constexpr TokenFilter kFilter{.all = is_measure_token};

}  // namespace

// The caller gets its own vector, in matching order and with the leading spaces still on the
// phrases.
std::vector<UnitRow> unit_table() { return {kUnitRows.begin(), kUnitRows.end()}; }

std::optional<std::string> unit_symbol(std::string_view word) {
    const std::string_view w = text::trim(word);
    if (w.empty()) return std::nullopt;
    // The whole text has to equal a phrase or its form without trailing "s"; a number in front of
    // it is not skipped. "byte" is found this way, as the stem of " bytes".
    for (const auto& row : kUnitRows) {
        const std::string_view k = text::trim(row.spoken);
        std::string_view stem = k;
        while (stem.ends_with('s')) stem.remove_suffix(1);
        if (w == k || w == stem) return std::string(row.symbol);
    }
    for (const auto& entry : kUnitWords) {
        if (entry.word == w) return std::string(entry.symbol);
    }
    return std::nullopt;
}

// Expects lower-case text without outer spaces, as the table phrases are compared as they stand. A
// unit with no number before it, such as "meters", finds no row because the leading space is
// missing.
std::optional<std::pair<std::string, std::string>> number_and_unit(std::string_view s) {
    bool negative = false;
    // The sign is taken off before the number is read and put back at the end: "minus ten degrees
    // celsius" gives "-10" and "°C".
    if (s.size() > 5 && s.starts_with("minus ")) {
        negative = true;
        s.remove_prefix(6);
    }
    std::string_view number;
    std::string unit;
    if (s.size() >= 15 && s.ends_with(" miles per hour")) {
        number = s.substr(0, s.size() - 15);
        unit = "mph";
    } else if (const std::size_t sq = s.find(" square "); sq != std::string_view::npos) {
        // Whatever follows "square" has to be one unit, and a failure here ends the reading
        // without trying the rows. Building the symbol from its parts covers units with no row of
        // their own, as the cubic branch does for "cubic centimeters", cm³.
        auto shaped = shaped_unit(s.substr(sq + 8), "²");
        if (!shaped) return std::nullopt;
        number = s.substr(0, sq);
        unit = std::move(*shaped);
    } else if (const std::size_t cu = s.find(" cubic "); cu != std::string_view::npos) {
        auto shaped = shaped_unit(s.substr(cu + 7), "³");
        if (!shaped) return std::nullopt;
        number = s.substr(0, cu);
        unit = std::move(*shaped);
    } else {
        bool found = false;
        // The phrase must end the text, and all that stands before it is taken as the number. For
        // "five kilo watt hours" the first row leaves "five"; a later match on " watt hours" would
        // leave "five kilo".
        for (const auto& row : kUnitRows) {
            if (!s.ends_with(row.spoken)) continue;
            number = s.substr(0, s.size() - row.spoken.size());
            unit = row.symbol;
            found = true;
            break;
        }
        if (!found) return std::nullopt;
    }
    auto written = write_number(number);
    if (!written) return std::nullopt;
    if (negative) written->insert(0, 1, '-');
    return std::make_pair(std::move(*written), std::move(unit));
}

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kFilter)) return std::nullopt;
    const std::string_view t = text::trim(span.lower());

    if (t.size() >= 15) {
        static constexpr std::string_view kMph = " miles per hour";
        static constexpr std::string_view kKgfPerSquareCm = " kilograms force per square centimeter";
        // Has to come before the " per " branch, which would write "sixty miles per hour" as "60
        // mi/h" and not "60 mph".
        if (t.ends_with(kMph)) {
            if (const auto n = write_number(t.substr(0, t.size() - kMph.size()))) return *n + " mph";
            return general(t);
        }
        // Has to come before the " per square " branch, which would hand "two kilograms force" to
        // write_number as if it were all number.
        if (t.ends_with(kKgfPerSquareCm)) {
            if (const auto n = write_number(t.substr(0, t.size() - kKgfPerSquareCm.size()))) {
                return *n + " kgf/cm²";
            }
            return general(t);
        }
    }
    if (const std::size_t at = t.find(" per square "); at != std::string_view::npos) {
        if (auto written = per_shaped(t, at, " per square ", "²")) return written;
        return general(t);
    }
    if (const std::size_t at = t.find(" per cubic "); at != std::string_view::npos) {
        if (auto written = per_shaped(t, at, " per cubic ", "³")) return written;
        return general(t);
    }
    // Tested after the two longer forms, since " per square " and " per cubic " also contain " per
    // ".
    if (const std::size_t at = t.find(" per "); at != std::string_view::npos) {
        if (auto written = per_unit(t.substr(0, at), t.substr(at + 5))) return written;
        // Phrases that hold "per" themselves are read here: "five gigabits per second" fails in
        // per_unit, as " gigabits" alone has no row, and then matches the row " gigabits per
        // second" to give "5 gbps".
        return general(t);
    }
    return general(t);
}

// Uses the same filter as parse, so both accept the same words. The filter does not check their
// order; a text such as "hour ten" is left for parse to refuse.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, kFilter);
}

}  // namespace textnorm::itn::en::measure
