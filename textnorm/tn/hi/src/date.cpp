/*
 * Turns a written date into romanized Hindi words by trying four private readers in turn: decade,
 * day before an English month name, month name first, then numeric. Each reader accounts for the
 * whole trimmed text or returns nullopt, so a partly understood date is left alone rather than
 * shortened. The last three end in say, which fixes the spoken order as day, month, year whatever
 * the written order was. Year ranges such as "1981-1989" have their own entry point and are not
 * tried by parse.
 */
#include "textnorm/tn/hi/date.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/month_first_date.h"
#include "textnorm/tn/numeric_date.h"
#include "textnorm/tn/hi/number_words.h"
#include "textnorm/tn/integer_text.h"

#include <algorithm>
#include <vector>

namespace textnorm::tn::hi::date {

// The position is the month number less one, because month_first and numeric index the table that
// way. The English names stay in lower case since day_first lowers its text before the exact
// comparison in find_month.
const std::array<Month, 12> MONTHS{{
    {"january", "janvari"},
    {"february", "farvari"},
    {"march", "march"},
    {"april", "aprail"},
    {"may", "mai"},
    {"june", "june"},
    {"july", "julai"},
    {"august", "agast"},
    {"september", "sitambar"},
    {"october", "aktubar"},
    {"november", "navambar"},
    {"december", "disambar"},
}};

namespace {

const Month* find_month(std::string_view english) {
    const auto found = std::find_if(MONTHS.begin(), MONTHS.end(),
                                    [english](const Month& month) { return month.english == english; });
    return found == MONTHS.end() ? nullptr : &*found;
}

std::string say(std::uint32_t day, const Month& month, std::optional<std::uint32_t> year) {
    std::string out = number_to_words(day) + " " + std::string(month.hindi);
    if (year) out += " " + number_to_words(*year);
    return out;
}

// "1980s" gives "ek hazaar nau sau assi ka dashak". A value below 1000 ("0990s") or one that does
// not end in 0 ("1985s") is refused.
std::optional<std::string> decade(std::string_view text) {
    if (text.size() != 5 || text.back() != 's') return std::nullopt;
    const auto value = read_u32_digits(text.substr(0, 4));
    if (!value || *value <= 999 || *value % 10 != 0) return std::nullopt;
    return number_to_words(*value) + " ka dashak";
}

// Two tokens, or three whose last is a four-digit year; a third token that is
// no year, any further token, or a comma after the month with no year behind
// it would be lost, so the form fails instead.
std::optional<std::string> day_first(std::string_view text) {
    // The tokens are views into this string, so it must outlive them.
    const std::string lower = text::to_lower(text);
    const std::vector<std::string_view> tokens = text::split_white_space(lower);
    if (tokens.size() != 2 && tokens.size() != 3) return std::nullopt;
    const auto day = read_day_of_month(strip_day_suffixes(tokens[0]));
    if (!day) return std::nullopt;
    const Month* month = find_month(text::trim_end_matches(tokens[1], ","));
    if (month == nullptr) return std::nullopt;
    if (tokens.size() == 2) {
        // A comma after the month belongs to the sentence when no year follows.
        if (tokens[1].ends_with(',')) return std::nullopt;
        return say(*day, *month, std::nullopt);
    }
    const std::string_view year_text = strip_trailing_punctuation(tokens[2]);
    if (year_text.size() != 4) return std::nullopt;
    const auto year = read_u32_digits(year_text);
    if (!year) return std::nullopt;
    return say(*day, *month, year);
}

std::optional<std::string> month_first(std::string_view text) {
    const auto date = read_month_first_date(text);
    if (!date) return std::nullopt;
    const Month& month = MONTHS[date->month - 1];
    // An absent year and an empty one both mean that only day and month are said.
    if (!date->year || date->year->empty()) return say(date->day, month, std::nullopt);
    // Text after the comma that is no year would be lost: no match.
    const auto year = read_u32_digits(*date->year);
    if (!year) return std::nullopt;
    return say(date->day, month, year);
}

std::optional<std::string> numeric(std::string_view text) {
    const char separator = numeric_date_separator(text);
    if (separator == 0) return std::nullopt;
    const auto fields = read_date_fields(text, separator);
    if (!fields) return std::nullopt;
    const auto [day, month, year] = *fields;
    // The month has to be in range before MONTHS[month - 1] is read. Day 5, month 3 and year 2024
    // become "paanch march do hazaar chaubees".
    if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
    return say(day, MONTHS[month - 1], year);
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    // The first reader that succeeds decides the words. The braced list compiles only while all
    // readers share one signature.
    for (auto form : {decade, day_first, month_first, numeric}) {
        if (auto spoken = form(text)) return spoken;
    }
    return std::nullopt;
}

namespace {

std::string range_year(std::uint32_t year) { return number_to_words(year); }

}  // namespace

std::string count_words(std::uint32_t n) { return number_to_words(n); }

// "se" is spoken after the first year and "tak" after the second.
const YearRangeWords YEAR_RANGE{range_year, "se", "tak", count_words, count_words};

std::optional<std::string> parse_year_range(std::string_view span) {
    return read_year_range(span, YEAR_RANGE);
}

}  // namespace textnorm::tn::hi::date
