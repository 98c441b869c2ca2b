/*
 * Reads a trimmed date and speaks it in Spanish. parse tries a decade, a Spanish phrase, a
 * month-first date and a numeric date in that order; a reader that does not recognise its form
 * returns nothing, which hands the text to the next, and the first result wins. The last three
 * share kMonths and the day_month helpers, so their wording stays the same whichever form was
 * written. Year ranges take a separate entry point, which passes YEAR_RANGE to a shared reader.
 */
#include "textnorm/tn/es/date.h"

#include "textnorm/tn/es/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/month_first_date.h"
#include "textnorm/tn/numeric_date.h"
#include "textnorm/tn/integer_text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace textnorm::tn::es::date {

namespace {

// Index = month - 1.
constexpr std::array<std::string_view, 12> kMonths{
    "enero", "febrero", "marzo", "abril", "mayo", "junio",
    "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre",
};

std::string day_month(std::uint32_t day, std::string_view month) {
    return number_to_words(day) + " de " + std::string(month);
}

std::string day_month_year(std::uint32_t day, std::string_view month, std::uint32_t year) {
    return day_month(day, month) + " de " + year_words(year);
}

std::optional<std::string> decade(std::string_view t) {
    // Exactly four digits and a small "s": "1990s" gives "los años mil novecientos noventa".
    // "1995s" is turned down because it is not a multiple of ten, and "0990s" because it is below
    // 1000.
    if (t.size() != 5 || t[4] != 's' || !all_ascii_digits(t.substr(0, 4))) return std::nullopt;
    const auto value = parse_u32(t.substr(0, 4));
    if (!value || *value < 1000 || *value % 10 != 0) return std::nullopt;
    return "los años " + number_to_words(*value);
}

std::optional<std::string> spanish_phrase(std::string_view t) {
    // The day's digits open the phrase; no other first character lowers to one.
    if (t.empty() || t.front() < '0' || t.front() > '9') return std::nullopt;
    const std::string lower = text::to_lower(t);
    // The words are views into lower, so lower has to stay alive and unchanged until the last of
    // them has been used.
    const std::vector<std::string_view> words = text::split_white_space(lower);
    if (words.size() <= 2) return std::nullopt;
    const auto day = read_day_of_month(words[0]);
    if (!day || words[1] != "de") return std::nullopt;
    std::size_t month = 0;
    while (month < kMonths.size() && kMonths[month] != words[2]) ++month;
    if (month == kMonths.size()) return std::nullopt;
    if (words.size() == 3) return day_month(*day, kMonths[month]);
    // Three words are a day and month; a year needs exactly five, so "5 de mayo de" with four
    // words is refused.
    if (words.size() != 5 || words[3] != "de") return std::nullopt;
    const std::string_view year = strip_trailing_punctuation(words[4]);
    if (year.size() != 4 || !all_ascii_digits(year)) return std::nullopt;
    // The dereference needs the check above: four ASCII digits are at most 9999, which fits 32
    // bits.
    return day_month_year(*day, kMonths[month], *parse_u32(year));
}

std::optional<std::string> english_month(std::string_view t) {
    const auto date = read_month_first_date(t);
    if (!date) return std::nullopt;
    const std::string_view name = kMonths[date->month - 1];
    if (!date->year) return day_month(date->day, name);
    const auto year = read_u32_digits(*date->year);
    if (!year) return std::nullopt;
    return day_month_year(date->day, name, *year);
}

std::optional<std::string> numeric(std::string_view t) {
    const char separator = numeric_date_separator(t);
    if (separator == 0) return std::nullopt;
    const auto fields = read_date_fields(t, separator);
    if (!fields) return std::nullopt;
    const auto [day, month, year] = *fields;
    // The month check also guards the table index below: a month of 0 would wrap around and 13
    // would run past the end.
    if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
    return day_month_year(day, kMonths[month - 1], year);
}

}  // namespace

std::string year_words(std::uint32_t year) {
    return year == 0 ? std::string("cero") : number_to_words(year);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (auto spoken = decade(t)) return spoken;
    if (auto spoken = spanish_phrase(t)) return spoken;
    if (auto spoken = english_month(t)) return spoken;
    return numeric(t);
}

std::string count_words(std::uint32_t n) { return number_to_words(n); }

const YearRangeWords YEAR_RANGE{year_words, "a", "", count_words, count_words};

std::optional<std::string> parse_year_range(std::string_view span) {
    return read_year_range(span, YEAR_RANGE);
}

}  // namespace textnorm::tn::es::date
