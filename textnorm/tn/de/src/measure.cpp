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

constexpr std::array<UnitRow, 35> kUnits{{
    {"mm", {"millimeter", "millimeter"}},
    {"cm", {"zentimeter", "zentimeter"}},
    {"m", {"meter", "meter"}},
    {"km", {"kilometer", "kilometer"}},
    {"in", {"zoll", "zoll"}},
    {"ft", {"fuss", "fuss"}},
    {"mi", {"meile", "meilen"}},
    {"mg", {"milligramm", "milligramm"}},
    {"g", {"gramm", "gramm"}},
    {"kg", {"kilogramm", "kilogramm"}},
    {"lb", {"pfund", "pfund"}},
    {"oz", {"unze", "unzen"}},
    {"t", {"tonne", "tonnen"}},
    {"ml", {"milliliter", "milliliter"}},
    {"l", {"liter", "liter"}},
    {"L", {"liter", "liter"}},
    {"km/h", {"kilometer pro stunde", "kilometer pro stunde"}},
    {"mph", {"meile pro stunde", "meilen pro stunde"}},
    {"m/s", {"meter pro sekunde", "meter pro sekunde"}},
    {"s", {"sekunde", "sekunden"}},
    {"sec", {"sekunde", "sekunden"}},
    {"min", {"minute", "minuten"}},
    {"h", {"stunde", "stunden"}},
    {"hr", {"stunde", "stunden"}},
    {"\u00B0C", {"grad celsius", "grad celsius"}},
    {"\u00B0F", {"grad fahrenheit", "grad fahrenheit"}},
    {"KB", {"kilobyte", "kilobyte"}},
    {"MB", {"megabyte", "megabyte"}},
    {"GB", {"gigabyte", "gigabyte"}},
    {"TB", {"terabyte", "terabyte"}},
    {"%", {"prozent", "prozent"}},
    {"Hz", {"hertz", "hertz"}},
    {"kHz", {"kilohertz", "kilohertz"}},
    {"MHz", {"megahertz", "megahertz"}},
    {"GHz", {"gigahertz", "gigahertz"}},
}};

std::optional<std::string> speak_with_unit(std::string_view number_text, const UnitInfo& unit) {
    bool negative = false;
    if (number_text.starts_with('-')) {
        negative = true;
        number_text = text::trim(number_text.substr(1));
    }
    if (!is_grouped_number(number_text)) return std::nullopt;
    std::string reduced = keep_number_chars(number_text);
    if (is_point_grouped(reduced)) reduced = keep_ascii_digits(reduced);

    const char mark = reduced.find(',') != std::string::npos ? ',' : '.';
    const std::size_t at = reduced.find(mark);
    if (at != std::string::npos) {
        const std::string_view whole = std::string_view(reduced).substr(0, at);
        const std::string_view fraction = std::string_view(reduced).substr(at + 1);
        if (fraction.find(mark) != std::string_view::npos) return std::nullopt;
        std::int64_t value = 0;
        if (!whole.empty()) {
            const auto parsed = detail::read_signed(whole, negative);
            if (!parsed) return std::nullopt;
            value = *parsed;
        }
        std::string out = detail::signed_words(value, negative, number_to_words, "minus");
        out += " komma ";
        out += spell_digits(fraction);
        out += ' ';
        out += unit.plural;
        return out;
    }

    const auto value = detail::read_signed(reduced, negative);
    if (!value) return std::nullopt;
    // One, with or without its minus, takes "ein" and the singular.
    const bool one = *value == 1 || *value == -1;
    std::string out =
        one ? (negative ? "minus ein" : "ein") : detail::signed_words(*value, negative, number_to_words, "minus");
    out += ' ';
    out += one ? unit.singular : unit.plural;
    return out;
}

}  // namespace

const std::span<const UnitRow> UNITS{kUnits};

bool unit_matches(std::string_view text, std::string_view symbol) {
    return tn::detail::ends_with_unit(text, symbol);
}

std::optional<std::string> parse(std::string_view span) {
    return tn::detail::speak_measure(UNITS, span, speak_with_unit);
}

}  // namespace textnorm::tn::de::measure
