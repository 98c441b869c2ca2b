#include "textnorm/tn/de/date.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/month_first_date.h"
#include "textnorm/tn/numeric_date.h"
#include "textnorm/tn/integer_text.h"

#include <algorithm>
#include <array>

namespace textnorm::tn::de::date {

namespace {

constexpr std::array<MonthRow, 12> kMonths{{
    {"januar", "januar"},
    {"februar", "februar"},
    {"maerz", "maerz"},
    {"april", "april"},
    {"mai", "mai"},
    {"juni", "juni"},
    {"juli", "juli"},
    {"august", "august"},
    {"september", "september"},
    {"oktober", "oktober"},
    {"november", "november"},
    {"dezember", "dezember"},
}};

// Entry 0 is empty so a month number indexes its name.
constexpr std::array<std::string_view, 13> kMonthByNumber{
    "", "januar", "februar", "maerz", "april", "mai", "juni", "juli", "august", "september", "oktober", "november",
    "dezember",
};

bool is_four_digits(std::string_view text) {
    return text.size() == 4 && all_ascii_digits(text);
}

std::string day_month(std::uint32_t day, std::string_view month) {
    return ordinal_words(day) + " " + std::string(month);
}

std::string day_month_year(std::uint32_t day, std::string_view month, std::uint32_t year) {
    return day_month(day, month) + " " + year_words(year);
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
    return "die " + number_to_words(*value) + "er jahre";
}

std::optional<std::string> german_month(std::string_view t) {
    const std::string lower = text::to_lower(t);
    const std::vector<std::string_view> words = text::split_white_space(lower);
    if (words.size() < 2 || words.size() > 3) return std::nullopt;
    const std::string_view first = words[0];
    if (first.size() < 2 || !first.ends_with('.')) return std::nullopt;
    const auto day = parse_day(first.substr(0, first.size() - 1));
    if (!day) return std::nullopt;
    const auto month = find_month(words);
    if (!month) return std::nullopt;
    if (words.size() == 2) return day_month(*day, month->spoken);
    const std::string_view year = strip_trailing_punctuation(words[2]);
    if (!is_four_digits(year)) return std::nullopt;
    return day_month_year(*day, month->spoken, *parse_u32(year));
}

std::optional<std::string> english_month(std::string_view t) {
    const auto date = read_month_first_date(t);
    if (!date) return std::nullopt;
    const std::string_view month = kMonthByNumber[date->month];
    if (!date->year) return day_month(date->day, month);
    if (!all_ascii_digits(*date->year)) return std::nullopt;
    const auto value = parse_u32(*date->year);
    if (!value) return std::nullopt;
    return day_month_year(date->day, month, *value);
}

std::optional<std::string> numeric(std::string_view t) {
    // German dates are mostly written with full stops ("5.1.2024").
    const char separator = std::count(t.begin(), t.end(), '.') == 2 ? '.' : numeric_date_separator(t);
    if (separator == 0) return std::nullopt;
    const auto fields = read_date_fields(t, separator);
    if (!fields) return std::nullopt;
    const auto [day, month, year] = *fields;
    if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
    return day_month_year(day, kMonthByNumber[month], year);
}

}  // namespace

std::optional<MonthRow> find_month(const std::vector<std::string_view>& words) {
    if (words.size() < 2) return std::nullopt;
    for (const MonthRow& row : kMonths) {
        if (row.written == words[1]) return row;
    }
    return std::nullopt;
}

std::string year_words(std::uint32_t year) {
    return year == 0 ? std::string("null") : number_to_words(year);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (auto spoken = decade(t)) return spoken;
    if (auto spoken = german_month(t)) return spoken;
    if (auto spoken = english_month(t)) return spoken;
    return numeric(t);
}

}  // namespace textnorm::tn::de::date
