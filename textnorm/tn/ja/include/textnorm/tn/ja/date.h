#pragma once
// Japanese date class: decades ("1990s"), kanji dates ("2024年3月15日"),
// English month names ("March 15, 2024") and year-first numeric dates
// ("2024/3/15", "2024-03-15"), read in romaji with the traditional day words.
// Ranges are checked, the calendar is not. Pure, thread-safe.

#include <cstdint>
#include "textnorm/tn/year_range.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::ja::date {

std::optional<std::string> parse(std::string_view span);

// "tsuitachi" to "tooka", "juu yokka", "hatsuka", "ni juu yokka"; otherwise the
// number words and "nichi".
std::string day_reading(std::uint32_t day);

// The number words and "gatsu".
std::string month_reading(std::uint32_t month);

// "1981-1989", "1990\u20132005": two years as a date says them, "sen kyuu hyaku hachi juu ichi nen kara sen kyuu hyaku hachi juu kyuu nen".
extern const YearRangeWords YEAR_RANGE;
std::optional<std::string> parse_year_range(std::string_view span);

}  // namespace textnorm::tn::ja::date
