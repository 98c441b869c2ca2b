#pragma once
// A span of years written with a dash ("1981-1989", "1990–2005"): two
// years from 1000 to 2999, never a telephone number's two groups, so every
// language reads them as years with its own words between them ("bis", "a",
// "se ... tak"). Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {

inline constexpr std::uint32_t kFirstRangeYear = 1000;
inline constexpr std::uint32_t kLastRangeYear = 2999;

// The dashes between the years: hyphen-minus and en dash.
inline constexpr std::string_view kYearRangeDashes[] = {"-", "\u2013"};

struct YearRangeWords {
    std::string (*year)(std::uint32_t year);  // a year as a date says it
    std::string_view between;                 // between the two years ("bis")
    std::string_view after;                   // after the second, or empty ("tak")
};

// Four digits, a dash, four digits, both years in range, nothing around
// them but white space: the years' words with `between` (and `after`).
std::optional<std::string> read_year_range(std::string_view span, const YearRangeWords& words);

}  // namespace textnorm::tn
