/*
 * Finds dates of three numbers with two regular expressions, one per position of the year, and
 * rewrites those whose day and month are in range. Other matches are put back unchanged.
 */
#include "NumericDates.h"

#include "G2PRegex.h"

namespace ombrisonic::g2pdates {

namespace {

// Day, month or year and two more, the separator kept alike; no digit or
// separated digit run around it (a version "1.2.3.4", a longer list).
constexpr const char* kYearLast =
    "(?<![0-9]|[0-9][./\\-])([0-9]{1,2})([./\\-])([0-9]{1,2})\\2([12][0-9]{3})(?![0-9]|[./\\-][0-9])";
// The \2 demands the first separator again, so "2024-3/15" does not match.
constexpr const char* kYearFirst =
    "(?<![0-9]|[0-9][./\\-])([12][0-9]{3})([./\\-])([0-9]{1,2})\\2([0-9]{1,2})(?![0-9]|[./\\-][0-9])";

// Cannot throw here, since the patterns pass one or two ASCII digits.
int valueOf(const std::string& digits) { return std::stoi(digits); }

std::string dateWithCharacters(const std::string& year, int month, int day) {
    // Going through int drops leading zeros: "03" is written as 3.
    return year + "年" + std::to_string(month) + "月" + std::to_string(day) + "日";
}

bool isDay(int day) { return day >= 1 && day <= 31; }
bool isMonth(int month) { return month >= 1 && month <= 12; }

}  // namespace

std::string datesWithCharacters(std::string_view text) {
    std::string out = g2pregex::replaceEach(text, kYearLast, [](const std::vector<std::string>& g) {
        const int first = valueOf(g[1]);
        const int second = valueOf(g[3]);
        if (isDay(first) && isMonth(second)) return dateWithCharacters(g[4], second, first);
        if (isMonth(first) && isDay(second)) return dateWithCharacters(g[4], first, second);
        return g[0];
    });
    // Runs on the result of the first pass, whose rewritten dates hold no separators and so cannot
    // match again.
    return g2pregex::replaceEach(out, kYearFirst, [](const std::vector<std::string>& g) {
        const int month = valueOf(g[3]);
        const int day = valueOf(g[4]);
        return isMonth(month) && isDay(day) ? dateWithCharacters(g[1], month, day) : g[0];
    });
}

}  // namespace ombrisonic::g2pdates
