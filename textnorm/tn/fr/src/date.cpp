/*
 * Turns written dates into French words by trying four forms in turn: decade, day and month,
 * English month first, and numeric. Each form checks its own shape and returns nothing when the
 * text does not fit, and the first result wins. All dated forms share day_words, year_words and
 * the month table. Year ranges go a separate way, through the shared reader and the words in
 * YEAR_RANGE.
 */
#include "textnorm/tn/fr/date.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/month_first_date.h"
#include "textnorm/tn/numeric_date.h"
#include "textnorm/tn/fr/number_words.h"
#include "textnorm/tn/integer_text.h"

#include <algorithm>
#include <vector>

namespace textnorm::tn::fr::date {

// Calendar order matters, because month_first and numeric index with month - 1. Entries stay in
// lower case, because day_month looks up lowered text.
const std::array<std::string_view, 12> MONTHS{
    "janvier", "fevrier", "mars",      "avril",   "mai",      "juin",
    "juillet", "aout",    "septembre", "octobre", "novembre", "decembre",
};

namespace {

std::string day_words(std::uint32_t day) {
    return day == 1 ? std::string("premier") : number_to_words(day);
}

// The views may point at temporary strings, which live until the calling expression ends.
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts) {
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

std::optional<std::string> decade(std::string_view text) {
    if (text.size() != 5 || text.back() != 's') return std::nullopt;
    const auto value = read_u32_digits(text.substr(0, 4));
    // Keeps only full decades from 1000 on: 1980s passes, 1985s and 0990s do not.
    if (!value || *value <= 999 || *value % 10 != 0) return std::nullopt;
    return "les annees " + number_to_words(*value);
}

std::optional<std::string> day_month(std::string_view text) {
    // The tokens are views into this string, so it has to stay alive as long as they are used.
    const std::string lower = text::to_lower(text);
    const std::vector<std::string_view> tokens = text::split_white_space(lower);
    if (tokens.size() != 2 && tokens.size() != 3) return std::nullopt;
    std::string_view day_text = text::trim_end_matches(tokens[0], "er");
    // "eme" must go before "e"; otherwise "2eme" would be left as "2em" and fail as a day.
    day_text = text::trim_end_matches(day_text, "eme");
    day_text = text::trim_end_matches(day_text, "e");
    const auto day = read_day_of_month(day_text);
    if (!day) return std::nullopt;
    const auto month = std::find(MONTHS.begin(), MONTHS.end(), tokens[1]);
    if (month == MONTHS.end()) return std::nullopt;
    if (tokens.size() == 2) return join({day_words(*day), *month});
    const std::string_view year_text = strip_trailing_punctuation(tokens[2]);
    // Two-digit years are declined in this form, so "5 mai 24" gives nothing.
    if (year_text.size() != 4) return std::nullopt;
    const auto year = read_u32_digits(year_text);
    if (!year) return std::nullopt;
    return join({day_words(*day), *month, year_words(*year)});
}

std::optional<std::string> month_first(std::string_view text) {
    const auto date = read_month_first_date(text);
    if (!date) return std::nullopt;
    std::string out = join({day_words(date->day), MONTHS[date->month - 1]});
    if (date->year) {
        const auto year = read_u32_digits(*date->year);
        // An unreadable year refuses the whole date instead of saying the day without it.
        if (!year) return std::nullopt;
        out += ' ';
        out += year_words(*year);
    }
    return out;
}

std::optional<std::string> numeric(std::string_view text) {
    const char separator = numeric_date_separator(text);
    if (separator == 0) return std::nullopt;
    const auto fields = read_date_fields(text, separator);
    if (!fields) return std::nullopt;
    const auto [day, month, year] = *fields;
    // This check must come before the table lookup, since month 0 or 13 would index outside
    // MONTHS.
    if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
    return join({day_words(day), MONTHS[month - 1], year_words(year)});
}

}  // namespace

std::string year_words(std::uint32_t year) {
    return number_to_words(year);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    // The list compiles only while all forms have the same signature.
    for (auto form : {decade, day_month, month_first, numeric}) {
        if (auto spoken = form(text)) return spoken;
    }
    return std::nullopt;
}

std::string count_words(std::uint32_t n) { return number_to_words(n); }

const YearRangeWords YEAR_RANGE{year_words, "\u00E0", "", count_words, count_words};

std::optional<std::string> parse_year_range(std::string_view span) {
    return read_year_range(span, YEAR_RANGE);
}

}  // namespace textnorm::tn::fr::date
