/*
 * Turns a written date, a decade or a range of years into pinyin. The trimmed span goes through
 * four readers in turn and the first that answers wins; a reader gives nullopt when the text is
 * not its form or a part is out of range. Years are spelled digit by digit, months and days are
 * said as numbers. Year ranges come in by an entry of their own, which hands a word table to a
 * shared reader. Nothing is kept between calls.
 */
#include "textnorm/tn/zh/date.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/month_first_date.h"
#include "textnorm/tn/numeric_date.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/zh/number_words.h"

#include <algorithm>
#include <array>
#include <vector>

namespace textnorm::tn::zh::date {

namespace {

constexpr std::string_view kYear = "\xe5\xb9\xb4";    // 年
constexpr std::string_view kMonth = "\xe6\x9c\x88";   // 月
constexpr std::string_view kDay = "\xe6\x97\xa5";     // 日
constexpr std::string_view kDayHao = "\xe5\x8f\xb7";  // 号

// Only failed stops the date. A result of none means the part was left out, and the reader goes on
// without it.
enum class Piece { none, added, failed };

std::string join(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& piece : pieces) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

std::optional<std::uint32_t> in_range(std::string_view digits, std::uint32_t low, std::uint32_t high) {
    const auto value = parse_u32(digits);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

// "1980s" passes: four digits, at least 1000 and a multiple of ten, said as the spelled year plus
// "nian dai". "1985s" and "0980s" give nullopt.
std::optional<std::string> decade(std::string_view t) {
    if (t.size() != 5 || t[4] != 's' || !all_ascii_digits(t.substr(0, 4))) return std::nullopt;
    const auto value = parse_u32(t.substr(0, 4));
    if (!value || *value < 1000 || *value % 10 != 0) return std::nullopt;
    return spell_digits(t.substr(0, 4)) + " nian dai";
}

// A number before a date character: no piece when there is none, a failure
// when it is not digits (the words would vanish unsaid) or out of range.
Piece number_piece(std::string_view digits, std::uint32_t high, std::string_view word,
                   std::vector<std::string>& pieces) {
    if (digits.empty()) return Piece::none;
    if (!all_ascii_digits(digits)) return Piece::failed;
    const auto value = in_range(digits, 1, high);
    if (!value) return Piece::failed;
    pieces.push_back(number_to_words(*value) + " " + std::string(word));
    return Piece::added;
}

// Eats the text from left to right: rest loses the year, then the month, and what remains is the
// day. "3月5日" has no year, so it gives a month piece and a day piece.
std::optional<std::string> character_date(std::string_view t) {
    if (t.find(kYear) == std::string_view::npos && t.find(kMonth) == std::string_view::npos) return std::nullopt;
    std::vector<std::string> pieces;
    std::string_view rest = t;
    if (const std::size_t year = rest.find(kYear); year != std::string_view::npos) {
        const std::string_view digits = rest.substr(0, year);
        // Anything but the year's digits before it would be lost.
        if (!digits.empty() && !all_ascii_digits(digits)) return std::nullopt;
        if (!digits.empty()) pieces.push_back(spell_digits(digits) + " nian");
        rest = rest.substr(year + kYear.size());
    }
    if (t.find(kMonth) != std::string_view::npos) {
        const std::size_t month = rest.find(kMonth);
        if (month == std::string_view::npos) return std::nullopt;
        if (number_piece(text::trim(rest.substr(0, month)), 12, "yue", pieces) == Piece::failed) return std::nullopt;
        rest = rest.substr(month + kMonth.size());
    }
    // 号 counts only when no 日 is found. With neither, a bare number after the month is still the
    // day: "3月5" reads like "3月5日".
    std::size_t day = rest.find(kDay);
    if (day == std::string_view::npos) day = rest.find(kDayHao);
    if (day != std::string_view::npos) {
        if (number_piece(text::trim(rest.substr(0, day)), 31, "ri", pieces) == Piece::failed) return std::nullopt;
        const std::size_t after = day + (rest.substr(day).starts_with(kDay) ? kDay.size() : kDayHao.size());
        // Text after the day would vanish from a sentence unsaid.
        if (!text::trim(rest.substr(after)).empty()) return std::nullopt;
    } else if (number_piece(text::trim(rest), 31, "ri", pieces) == Piece::failed) {
        return std::nullopt;
    }
    // A lone "年" or "月" leaves no piece, and an empty reading must not count as a date.
    if (pieces.empty()) return std::nullopt;
    return join(pieces);
}

std::optional<std::string> month_first(std::string_view t) {
    const auto date = read_month_first_date(t);
    if (!date) return std::nullopt;
    std::vector<std::string> pieces;
    if (date->year && !date->year->empty()) {
        // A year text that is no year would be dropped unsaid.
        if (!all_ascii_digits(*date->year)) return std::nullopt;
        pieces.push_back(spell_digits(*date->year) + " nian");
    }
    pieces.push_back(number_to_words(date->month) + " yue");
    pieces.push_back(number_to_words(date->day) + " ri");
    return join(pieces);
}

std::optional<std::string> numeric_date(std::string_view t) {
    const char separator = numeric_date_separator(t);
    if (separator == 0) return std::nullopt;
    const auto fields = read_date_fields(t, separator);
    if (!fields) return std::nullopt;
    // A first field of four digits is the year: year-month-day.
    const bool year_first = t.find(separator) == 4;
    const std::uint32_t year = year_first ? (*fields)[0] : (*fields)[2];
    const std::uint32_t month = (*fields)[1];
    const std::uint32_t day = year_first ? (*fields)[2] : (*fields)[0];
    if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
    return spell_digits(std::to_string(year)) + " nian " + number_to_words(month) + " yue " + number_to_words(day) +
           " ri";
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (auto spoken = decade(t)) return spoken;
    // A refused text is not dropped here: it goes on to the readers below, which see the same
    // trimmed text.
    if (auto spoken = character_date(t)) return spoken;
    if (auto spoken = month_first(t)) return spoken;
    return numeric_date(t);
}

namespace {

std::string range_year(std::uint32_t year) { return spell_digits(std::to_string(year)) + " nian"; }

}  // namespace

std::string count_words(std::uint32_t n) { return number_to_words(n); }
// "89年": a short year is spelled as a whole one.
std::string short_year(std::uint32_t n) { return spell_digits((n < 10 ? "0" : "") + std::to_string(n)) + " nian"; }

// The entries are filled by position, so their order must follow the fields of YearRangeWords. The
// first and fourth functions both spell the year digit by digit, the fourth after padding it to
// two digits: 5 becomes "05".
const YearRangeWords YEAR_RANGE{range_year, "dao", "", short_year, count_words};

std::optional<std::string> parse_year_range(std::string_view span) {
    return read_year_range(span, YEAR_RANGE);
}

}  // namespace textnorm::tn::zh::date
