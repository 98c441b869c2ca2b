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
    // The last two digits of a second year written short ("1981-89"), and a
    // count of a short range ("5-10").
    std::string (*short_year)(std::uint32_t two_digits);
    std::string (*number)(std::uint32_t count);
};

// The largest count of a short range ("5-10", "100-200").
inline constexpr std::uint32_t kLastRangeCount = 999;

// Nothing around them but white space, joined by a dash:
//   - two years from 1000 to 2999 ("1981-1989");
//   - a year and the last two digits of a later year of its century ("1981-89");
//   - two counts below a thousand, written without a leading zero, the
//     first the smaller ("5-10"; "2-1" is more often a score);
// said with `between` (and `after`).
std::optional<std::string> read_year_range(std::string_view span, const YearRangeWords& words);

}  // namespace textnorm::tn
