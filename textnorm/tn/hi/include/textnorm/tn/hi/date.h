#pragma once
// Hindi date class: decades ("1980s"), day-first and month-first dates with
// English month names ("15 January 2024", "January 15, 2024") and numeric
// day/month/year dates, with romanized Hindi month names. A span is converted
// only when every word of it is part of the date. Pure, thread-safe.

#include <array>
#include <cstdint>
#include "textnorm/tn/year_range.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::hi::date {

struct Month {
    std::string_view english;  // accepted input, lower case
    std::string_view hindi;    // spoken output
};

// Index = month number - 1.
extern const std::array<Month, 12> MONTHS;

std::optional<std::string> parse(std::string_view span);

// "1981-1989", "1990\u20132005": two years as a date says them, "ek hazaar nau sau ikyaasi se ek hazaar nau sau navaasi tak".
extern const YearRangeWords YEAR_RANGE;
std::optional<std::string> parse_year_range(std::string_view span);

}  // namespace textnorm::tn::hi::date
