#include "textnorm/tn/de/date.h"

#include "textnorm/tn/de/number_words.h"
#include "textnorm/tn/de/ordinal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/month_first_date.h"
#include "textnorm/tn/numeric_date.h"
#include "textnorm/tn/integer_text.h"

#include <algorithm>
#include <array>

namespace textnorm::tn::de::date {

namespace {

// Written in lower case (the text is lower-cased before the lookup); "maerz"
// is how März is typed without its umlaut.
constexpr std::array<MonthRow, 13> kMonths{{
    {"januar", "Januar"},
    {"februar", "Februar"},
    {"märz", "März"},
    {"maerz", "März"},
    {"april", "April"},
    {"mai", "Mai"},
    {"juni", "Juni"},
    {"juli", "Juli"},
    {"august", "August"},
    {"september", "September"},
    {"oktober", "Oktober"},
    {"november", "November"},
    {"dezember", "Dezember"},
}};

// Entry 0 is empty so a month number indexes its name.
constexpr std::array<std::string_view, 13> kMonthByNumber{
    "", "Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
    "Dezember",
};

// The day's ordinal ends in "er" on its own ("dritter Oktober"); after an
// article it takes the article's ending ("am dritten Oktober").
using Ending = std::string_view;
constexpr Ending kAlone = "er";

bool is_four_digits(std::string_view text) {
    return text.size() == 4 && all_ascii_digits(text);
}

std::string day_month(std::uint32_t day, std::string_view month, Ending ending) {
    return ordinal_stem(day) + std::string(ending) + " " + std::string(month);
}

std::string day_month_year(std::uint32_t day, std::string_view month, std::uint32_t year, Ending ending) {
    return day_month(day, month, ending) + " " + year_words(year);
}

std::optional<std::uint32_t> parse_day(std::string_view text) {
    if (!all_ascii_digits(text)) return std::nullopt;
    const auto day = parse_u32(text);
    if (!day || *day < 1 || *day > 31) return std::nullopt;
    return day;
}

std::optional<std::string> decade(std::string_view t) {
    if (t.size() != 5 || t[4] != 's' || !all_ascii_digits(t.substr(0, 4))) return std::nullopt;
    const auto value = parse_u32(t.substr(0, 4));
    if (!value || *value < 1000 || *value % 10 != 0) return std::nullopt;
    return "die " + year_words(*value) + "er Jahre";
}

std::optional<std::string> german_month(std::string_view t, Ending ending) {
    const std::string lower = text::to_lower(t);
    const std::vector<std::string_view> words = text::split_white_space(lower);
    if (words.size() < 2 || words.size() > 3) return std::nullopt;
    const std::string_view first = words[0];
    if (first.size() < 2 || !first.ends_with('.')) return std::nullopt;
    const auto day = parse_day(first.substr(0, first.size() - 1));
    if (!day) return std::nullopt;
    const auto month = find_month(words);
    if (!month) return std::nullopt;
    if (words.size() == 2) return day_month(*day, month->spoken, ending);
    const std::string_view year = strip_trailing_punctuation(words[2]);
    if (!is_four_digits(year)) return std::nullopt;
    return day_month_year(*day, month->spoken, *parse_u32(year), ending);
}

std::optional<std::string> english_month(std::string_view t) {
    const auto date = read_month_first_date(t);
    if (!date) return std::nullopt;
    const std::string_view month = kMonthByNumber[date->month];
    if (!date->year) return day_month(date->day, month, kAlone);
    if (!all_ascii_digits(*date->year)) return std::nullopt;
    const auto value = parse_u32(*date->year);
    if (!value) return std::nullopt;
    return day_month_year(date->day, month, *value, kAlone);
}

std::optional<std::string> numeric(std::string_view t, Ending ending) {
    // German dates are mostly written with full stops ("5.1.2024").
    const char separator = std::count(t.begin(), t.end(), '.') == 2 ? '.' : numeric_date_separator(t);
    if (separator == 0) return std::nullopt;
    const auto fields = read_date_fields(t, separator);
    if (!fields) return std::nullopt;
    const auto [day, month, year] = *fields;
    if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
    return day_month_year(day, kMonthByNumber[month], year, ending);
}

// A day with a German month name, or digits.
std::optional<std::string> german_date(std::string_view t, Ending ending) {
    if (auto spoken = german_month(t, ending)) return spoken;
    return numeric(t, ending);
}

constexpr std::array<std::string_view, 6> kJoiners{"bis", "und", "oder", "sowie", "-", "\u2013"};

// "12." as its ordinal with `ending`.
std::optional<std::string> day_ordinal(std::string_view word, Ending ending) {
    if (word.size() < 2 || !word.ends_with('.')) return std::nullopt;
    const auto day = parse_day(word.substr(0, word.size() - 1));
    if (!day) return std::nullopt;
    return ordinal_stem(*day) + std::string(ending);
}

bool is_joiner(std::string_view word) {
    return std::find(kJoiners.begin(), kJoiners.end(), word) != kJoiners.end();
}

// "12. bis 14. Mai", "3. und 4.", "28. Februar bis 3. März": a day, alone or
// with its month's name, a joiner, then a date or a day, all in the article's case.
std::optional<std::string> joined_days(std::string_view t, Ending ending) {
    const std::vector<std::string_view> words = text::split_white_space(t);
    // The joiner follows the day or its month.
    for (std::size_t at = 1; at <= 2 && at + 1 < words.size(); ++at) {
        if (!is_joiner(words[at])) continue;
        const std::string_view head = text::trim(t.substr(0, static_cast<std::size_t>(words[at].data() - t.data())));
        // A first day with its month's name, not in digits ("28. Februar").
        auto first = at == 1 ? day_ordinal(head, ending) : german_month(head, ending);
        if (!first) return std::nullopt;
        const std::string_view second = text::trim(t.substr(static_cast<std::size_t>(words[at + 1].data() - t.data())));
        auto spoken = german_date(second, ending);
        if (!spoken) spoken = day_ordinal(second, ending);
        if (!spoken) return std::nullopt;
        return *first + " " + std::string(words[at]) + " " + *spoken;
    }
    return std::nullopt;
}

}  // namespace

const std::span<const MonthRow> MONTHS{kMonths};
const std::span<const std::string_view> DAY_JOINERS{kJoiners};

std::optional<MonthRow> find_month(const std::vector<std::string_view>& words) {
    if (words.size() < 2) return std::nullopt;
    for (const MonthRow& row : kMonths) {
        if (row.written == words[1]) return row;
    }
    return std::nullopt;
}

std::string year_words(std::uint32_t year) {
    if (year == 0) return "null";
    // 1100 to 1999 are said in hundreds: "neunzehnhundertneunundneunzig".
    if (year >= 1100 && year < 2000) {
        std::string out = words_under_hundred(year / 100) + "hundert";
        if (year % 100 != 0) out += words_under_hundred(year % 100);
        return out;
    }
    return number_to_words(year);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (auto spoken = decade(t)) return spoken;
    if (auto spoken = english_month(t)) return spoken;
    return german_date(t, kAlone);
}

std::optional<std::string> parse_after_article(std::string_view span) {
    const auto split = ordinal::split_article(span);
    if (!split) return std::nullopt;
    auto spoken = german_date(split->rest, split->ending);
    if (!spoken) spoken = joined_days(split->rest, split->ending);
    if (!spoken) return std::nullopt;
    return std::string(split->article) + " " + *spoken;
}

std::size_t after_article_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    // The article, then at most three words of the date; a day and a joiner
    // before them only where the word after the day is a joiner.
    const std::size_t date = ordinal::article_reach(tokens, start, last, 4);
    if (date == start) return start;
    // The joiner after the day or its month; then a day, a month and a year.
    for (std::size_t words = 2; words <= 3; ++words) {
        const std::size_t joiner = tokens.after_words(start, words, last);
        if (joiner < date && is_joiner(tokens.text(joiner))) return tokens.after_words(start, words + 4, last, true);
    }
    return date;
}

std::string count_words(std::uint32_t n) { return number_to_words(n); }

const YearRangeWords YEAR_RANGE{year_words, "bis", "", count_words, count_words};

std::optional<std::string> parse_year_range(std::string_view span) {
    return read_year_range(span, YEAR_RANGE);
}

}  // namespace textnorm::tn::de::date
