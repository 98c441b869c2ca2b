#pragma once
// French date class: decades ("1980s"), day-month dates ("1er janvier 2024"),
// English month-first dates ("January 15, 2024") and numeric day/month/year
// dates, in French words. Pure, thread-safe.

#include <array>
#include <cstdint>
#include "textnorm/tn/year_range.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::fr::date {

// Month names by number - 1 ("janvier" to "decembre"), without accents.
extern const std::array<std::string_view, 12> MONTHS;

std::optional<std::string> parse(std::string_view span);

// "zero" for 0, otherwise the French words of the year.
std::string year_words(std::uint32_t year);

// "1981-1989", "1990\u20132005": two years as a date says them, "mille neuf cent quatre-vingt-un à mille neuf cent quatre-vingt-neuf".
extern const YearRangeWords YEAR_RANGE;
std::optional<std::string> parse_year_range(std::string_view span);

}  // namespace textnorm::tn::fr::date
