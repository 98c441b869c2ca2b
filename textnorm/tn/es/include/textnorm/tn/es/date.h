#pragma once
// Spanish date class: decades ("1990s"), day-month phrases ("5 de mayo de
// 2020"), English month names ("January 5th, 2020") and numeric dates in
// day/month/year order ("5/3/2020", "5-3-2020"), all spoken in Spanish.
// Pure, thread-safe.

#include <cstdint>
#include "textnorm/tn/year_range.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::es::date {

// "cero" for 0, otherwise the Spanish words of the year.
std::string year_words(std::uint32_t year);

std::optional<std::string> parse(std::string_view span);

// "1981-1989", "1990\u20132005": two years as a date says them, "mil novecientos ochenta y uno a mil novecientos ochenta y nueve".
extern const YearRangeWords YEAR_RANGE;
std::optional<std::string> parse_year_range(std::string_view span);

}  // namespace textnorm::tn::es::date
