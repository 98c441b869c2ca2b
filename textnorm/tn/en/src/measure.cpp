/*
 * Reads a number with a unit, such as "5 kg", "2.5-inch", "10x20 m2" or "5 kg/h", into English
 * words, or returns nothing when no form fits. parse trims the text and passes it to parse_forms,
 * which tries the forms in a fixed order and takes the first answer. The unit forms meet in
 * with_unit, which gets the text before a unit symbol and the matching table row, and may still
 * refuse it. parse_in_sentence makes one extra attempt for glued one-letter units before it falls
 * back to parse. The tables are constant, so calls share no changing state.
 */
#include "textnorm/tn/en/measure.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/en/strip_commas.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/unit_candidates.h"
#include "unsigned128.h"

#include <array>
#include <iterator>

namespace textnorm::tn::en::measure {

namespace {

// Each row holds the written symbol, then the singular and plural words. The singular is spoken
// after exactly 1 and after "per"; decimals take the plural, so "1 ft" is "one foot" and "0.5 ft"
// is "zero point five feet".
constexpr UnitRow kUnits[] = {
    {"mm", {"millimeter", "millimeters"}},
    {"cm", {"centimeter", "centimeters"}},
    {"m", {"meter", "meters"}},
    {"km", {"kilometer", "kilometers"}},
    {"in", {"inch", "inches"}},
    {"ft", {"foot", "feet"}},
    {"yd", {"yard", "yards"}},
    {"mi", {"mile", "miles"}},
    {"mg", {"milligram", "milligrams"}},
    {"g", {"gram", "grams"}},
    {"kg", {"kilogram", "kilograms"}},
    {"lb", {"pound", "pounds"}},
    {"lbs", {"pound", "pounds"}},
    {"oz", {"ounce", "ounces"}},
    {"t", {"ton", "tons"}},
    {"ml", {"milliliter", "milliliters"}},
    {"l", {"liter", "liters"}},
    {"L", {"liter", "liters"}},
    {"gal", {"gallon", "gallons"}},
    {"km/h", {"kilometer per hour", "kilometers per hour"}},
    {"kmh", {"kilometer per hour", "kilometers per hour"}},
    {"mph", {"mile per hour", "miles per hour"}},
    {"m/s", {"meter per second", "meters per second"}},
    {"kph", {"kilometer per hour", "kilometers per hour"}},
    {"mbps", {"megabit per second", "megabits per second"}},
    {"gbps", {"gigabit per second", "gigabits per second"}},
    {"kbps", {"kilobit per second", "kilobits per second"}},
    {"ms", {"millisecond", "milliseconds"}},
    {"s", {"second", "seconds"}},
    {"sec", {"second", "seconds"}},
    {"min", {"minute", "minutes"}},
    {"h", {"hour", "hours"}},
    {"hr", {"hour", "hours"}},
    {"hrs", {"hour", "hours"}},
    {"\u00B0", {"degree", "degrees"}},
    {"\u00B0C", {"degree Celsius", "degrees Celsius"}},
    {"\u00B0F", {"degree Fahrenheit", "degrees Fahrenheit"}},
    {"\u00B0K", {"kelvin", "kelvin"}},
    {"C", {"degree Celsius", "degrees Celsius"}},
    {"F", {"degree Fahrenheit", "degrees Fahrenheit"}},
    {"KB", {"kilobyte", "kilobytes"}},
    {"MB", {"megabyte", "megabytes"}},
    {"GB", {"gigabyte", "gigabytes"}},
    {"TB", {"terabyte", "terabytes"}},
    {"sq ft", {"square foot", "square feet"}},
    {"sq m", {"square meter", "square meters"}},
    {"sq km", {"square kilometer", "square kilometers"}},
    {"mm\u00B3", {"cubic millimeter", "cubic millimeters"}},
    {"cm\u00B3", {"cubic centimeter", "cubic centimeters"}},
    {"m\u00B3", {"cubic meter", "cubic meters"}},
    {"km\u00B3", {"cubic kilometer", "cubic kilometers"}},
    {"Hz", {"hertz", "hertz"}},
    {"kHz", {"kilohertz", "kilohertz"}},
    {"MHz", {"megahertz", "megahertz"}},
    {"GHz", {"gigahertz", "gigahertz"}},
    {"psi", {"p s i", "p s i"}},
    {"atm", {"atmosphere", "atmospheres"}},
    {"%", {"percent", "percent"}},
};
// Adding or removing a row without changing this count stops the build.
static_assert(std::size(kUnits) == 58);

struct AreaUnit {
    std::string_view text;
    std::string_view spoken;
};

// Used by dimensions alone, which compares the whole unit text byte for byte, so "m2" and "m²"
// each need a row. There is no singular, because an area given by two sides is always spoken in
// the plural.
constexpr std::array<AreaUnit, 13> kAreaUnits{{
    {"m2", "square meters"},
    {"m\u00B2", "square meters"},
    {"m3", "cubic meters"},
    {"m\u00B3", "cubic meters"},
    {"km2", "square kilometers"},
    {"km\u00B2", "square kilometers"},
    {"cm2", "square centimeters"},
    {"cm\u00B2", "square centimeters"},
    {"mm2", "square millimeters"},
    {"mm\u00B2", "square millimeters"},
    {"ft2", "square feet"},
    {"km3", "cubic kilometers"},
    {"km\u00B3", "cubic kilometers"},
}};

// with_unit compares these with a whole lower-cased word, so "Million" matches too.
constexpr std::array<std::string_view, 4> kScaleWords = {"thousand", "million", "billion", "trillion"};

bool is_ascii_letters(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// Integer words of a digit string, or nothing when it does not fit 128 bits.
std::optional<std::string> integer_words(std::string_view digits) {
    const auto value = detail::parse_u128(digits);
    if (!value) return std::nullopt;
    return number_to_words_and(*value);
}

std::string join_words(const std::vector<std::string_view>& words) {
    std::string out;
    for (const auto word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

// "2.5-inch", "1.5x": the suffix as written.
std::optional<std::string> decimal_with_suffix(std::string_view s) {
    std::string_view number;
    std::string suffix;
    // The cut is at the first hyphen. For a negative number such as "-2.5 kg" this leaves "2.5 kg"
    // as the suffix, which is not all letters, so the text is refused here and goes on to the
    // other forms.
    if (const std::size_t hyphen = s.find('-'); hyphen != std::string_view::npos) {
        number = s.substr(0, hyphen);
        suffix = std::string(s.substr(hyphen + 1));
    } else if (!s.empty() && (s.back() == 'x' || s.back() == 'X')) {
        number = s.substr(0, s.size() - 1);
        // A capital "X" is spoken as the same lower-case "x".
        suffix = "x";
    } else {
        return std::nullopt;
    }
    if (!is_ascii_letters(suffix)) return std::nullopt;
    const std::size_t dot = number.find('.');
    // A decimal point is required: "5-inch" is not handled by this form, while "2.5-inch" gives
    // "two point five inch".
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view fraction = number.substr(dot + 1);
    const std::string whole = strip_commas(number.substr(0, dot));
    if (!all_ascii_digits(fraction) || !all_ascii_digits(whole)) return std::nullopt;
    const auto words = integer_words(whole);
    if (!words) return std::nullopt;
    return *words + " point " + spell_digits(fraction) + ' ' + suffix;
}

// "10x20 m2".
std::optional<std::string> dimensions(std::string_view s) {
    // Everything after the first space must be the unit, so the sides have to be written without
    // spaces: "10x20 m2" gives "ten by twenty square meters", but "10 x 20 m2" finds no unit "x 20
    // m2" and gives nothing.
    const std::size_t space = s.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view unit = s.substr(space + 1);
    const AreaUnit* area = nullptr;
    for (const AreaUnit& candidate : kAreaUnits) {
        if (candidate.text == unit) area = &candidate;
    }
    if (area == nullptr) return std::nullopt;
    const std::string_view sides = s.substr(0, space);
    const std::size_t x = sides.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const std::string_view left = sides.substr(0, x);
    const std::string_view right = sides.substr(x + 1);
    if (!all_ascii_digits(left) || !all_ascii_digits(right)) return std::nullopt;
    const auto left_words = integer_words(left);
    const auto right_words = integer_words(right);
    if (!left_words || !right_words) return std::nullopt;
    return *left_words + " by " + *right_words + ' ' + std::string(area->spoken);
}

// Byte offset of the last Unicode white-space character, or npos.
std::size_t last_white_space(std::string_view s) {
    std::size_t found = std::string_view::npos;
    for (const auto& cp : text::code_points(s)) {
        if (text::is_white_space(cp.cp)) found = cp.offset;
    }
    return found;
}

// The number before one unit key, spoken with that unit, or nothing.
std::optional<std::string> with_unit(std::string_view number, const UnitRow& unit) {
    number = text::trim(number);
    if (number.empty()) return std::nullopt;
    // "1990s" are a decade, not seconds.
    if (unit.symbol == "s" && number.size() == 4 && all_ascii_digits(number) && number.back() == '0') {
        return std::nullopt;
    }
    if (const std::size_t ws = last_white_space(number); ws != std::string_view::npos) {
        // ws is where the white space itself starts, so the trim is needed to leave just the last
        // word.
        const std::string_view last = text::trim(number.substr(ws));
        const std::string scale = text::ascii_lower(last);
        for (const auto word : kScaleWords) {
            if (scale != word) continue;
            const std::string digits = strip_commas(number.substr(0, ws));
            // Only unsigned whole digits may stand before a scale word. "5 million" with "km"
            // gives "five million kilometers", while "2.5 million" gives nothing.
            if (!all_ascii_digits(digits)) return std::nullopt;
            const auto words = integer_words(digits);
            if (!words) return std::nullopt;
            return *words + ' ' + std::string(word) + ' ' + std::string(unit.info.plural);
        }
    }
    bool negative = false;
    constexpr std::string_view kMinusSign = "\u2212";
    // Accepts the ASCII hyphen or the Unicode minus sign U+2212, which is three bytes long in
    // UTF-8. The cut below must therefore depend on which one was found.
    if (number.front() == '-' || (number.front() == '\xE2' && number.starts_with(kMinusSign))) {
        negative = true;
        number = text::trim(number.substr(number.front() == '-' ? 1 : kMinusSign.size()));
    }
    const std::string plain = strip_commas(number);
    // Catches a lone minus sign, which leaves an empty text, and any second sign or stray letter.
    // From here on plain holds digits and points only, so the values read below cannot be
    // negative.
    if (plain.empty() || plain.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    const std::string sign = negative ? "minus " : "";
    if (const std::size_t dot = plain.find('.'); dot != std::string::npos) {
        const std::string_view whole = std::string_view(plain).substr(0, dot);
        const std::string_view fraction = std::string_view(plain).substr(dot + 1);
        // Exactly two pieces, and digits after the point to speak.
        if (fraction.find('.') != std::string_view::npos || fraction.empty()) return std::nullopt;
        // With nothing before the point the value stays 0, so ".5" is spoken "zero point five".
        // The whole part of a decimal must fit a signed 64-bit value, while a number without a
        // point may use 128 bits.
        std::int64_t value = 0;
        if (!whole.empty()) {
            const auto read = parse_i64(whole);
            if (!read) return std::nullopt;
            value = *read;
        }
        return sign + number_to_words_and(static_cast<Uint128>(value)) + " point " +
               join_words(digit_words(fraction)) + ' ' + std::string(unit.info.plural);
    }
    const auto value = detail::parse_u128(plain);
    if (!value) return std::nullopt;
    // Zero takes the plural: "0 kg" is "zero kilograms".
    const std::string_view word = *value == 1 ? unit.info.singular : unit.info.plural;
    return sign + number_to_words_and(*value) + ' ' + std::string(word);
}

// "45s", "2h": seconds and hours glued to their number, which other one-letter
// units are not ("5m"); "80s" and "1990s" are decades.
std::optional<std::string> glued_time(std::string_view s) {
    if (s.size() < 2 || (s.back() != 's' && s.back() != 'h')) return std::nullopt;
    const std::string_view number = s.substr(0, s.size() - 1);
    if (!all_ascii_digits(number)) return std::nullopt;
    // Covers two-digit decades; the four-digit ones are turned away in with_unit. "45s" passes and
    // becomes "forty five seconds".
    if (s.back() == 's' && number.size() == 2 && number.back() == '0') return std::nullopt;
    for (const UnitRow& row : kUnits) {
        // Checking for a one-character symbol first keeps rows such as "hrs" or "lbs" from
        // matching on their last letter.
        if (row.symbol.size() == 1 && row.symbol.back() == s.back()) return with_unit(number, row);
    }
    return std::nullopt;
}

std::optional<std::string> unit_suffix(std::string_view s) {
    if (auto said = glued_time(s)) return said;
    // A symbol can fit the end of the text and still have no readable number before it, so a
    // refusal from with_unit moves on to the next candidate.
    for (const UnitRow* row : tn::detail::unit_candidates(UNITS, s, tn::detail::in_is_a_word)) {
        if (auto said = with_unit(s.substr(0, s.size() - row->symbol.size()), *row)) return said;
    }
    return std::nullopt;
}

// Declared ahead because per_unit and parse_forms call each other. allow_per is the switch that
// stops the recursion.
std::optional<std::string> parse_forms(std::string_view s, bool allow_per);

// "5.5": the whole part, "point", then each digit after it.
std::optional<std::string> decimal_words(std::string_view plain) {
    const std::size_t dot = plain.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == plain.size()) return std::nullopt;
    const std::string_view whole = plain.substr(0, dot);
    const std::string_view fraction = plain.substr(dot + 1);
    if (!all_ascii_digits(whole) || !all_ascii_digits(fraction)) return std::nullopt;
    const auto value = detail::parse_u128(whole);
    if (!value) return std::nullopt;
    return number_to_words_and(*value) + " point " + join_words(digit_words(fraction));
}

// "5 kg/h", "5/h", "2.5/l".
std::optional<std::string> per_unit(std::string_view s) {
    const std::size_t slash = s.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view left = text::trim(s.substr(0, slash));
    const auto right = lookup_unit(text::trim(s.substr(slash + 1)));
    if (!right) return std::nullopt;
    // The left side has no "/", so this goes one level deep at most.
    auto left_words = parse_forms(left, false);
    if (!left_words) {
        const std::string digits = strip_commas(left);
        left_words = all_ascii_digits(digits) ? integer_words(digits) : decimal_words(digits);
        if (!left_words) return std::nullopt;
    }
    return *left_words + " per " + std::string(right->singular);
}

// The order matters: unit_suffix runs before per_unit, so that units with their own slash, such as
// "km/h", are tried whole before the text is split at the slash.
std::optional<std::string> parse_forms(std::string_view s, bool allow_per) {
    if (s.empty()) return std::nullopt;
    if (auto said = decimal_with_suffix(s)) return said;
    if (auto said = dimensions(s)) return said;
    if (auto said = unit_suffix(s)) return said;
    if (allow_per) return per_unit(s);
    return std::nullopt;
}

}  // namespace

const std::span<const UnitRow> UNITS{kUnits};

std::optional<UnitInfo> lookup_unit(std::string_view key) {
    return tn::detail::lookup_unit(UNITS, key);
}

std::optional<std::string> parse(std::string_view span) {
    return parse_forms(text::trim(span), true);
}

namespace {

// The one-letter units a sentence reads glued to their number ("5m", "2.5l");
// "C" and "F" are not, as "Room 5C" and "grade 9F" are no temperatures.
constexpr std::string_view kGluedLetters = "mgtlL";

}  // namespace

std::optional<std::string> parse_in_sentence(std::string_view span) {
    const std::string_view s = text::trim(span);
    // The character before the letter must be a digit, so "5m" is taken here, while "5 m" and
    // "5km" go straight to parse.
    if (s.size() >= 2 && kGluedLetters.find(s.back()) != std::string_view::npos) {
        const char before = s[s.size() - 2];
        if (before >= '0' && before <= '9') {
            for (const UnitRow& row : kUnits) {
                if (row.symbol.size() == 1 && row.symbol.back() == s.back()) {
                    // A refusal is not final, since parse below still gets the full text.
                    if (auto said = with_unit(s.substr(0, s.size() - 1), row)) return said;
                }
            }
        }
    }
    return parse(span);
}

}  // namespace textnorm::tn::en::measure
