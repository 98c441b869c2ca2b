#pragma once
// Chinese date class in toneless pinyin: decades ("1990s"), dates written with
// 年/月/日 after Arabic digits, English month-first dates and numeric dates
// with "/" or "-". The year is said digit by digit. Pure, thread-safe.

#include "textnorm/tn/year_range.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::zh::date {

std::optional<std::string> parse(std::string_view span);

// "1981-1989", "1990\u20132005": two years as a date says them, "yi jiu ba yi nian dao yi jiu ba jiu nian".
extern const YearRangeWords YEAR_RANGE;
std::optional<std::string> parse_year_range(std::string_view span);

}  // namespace textnorm::tn::zh::date
