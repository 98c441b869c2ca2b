#pragma once
// German date class: decades ("1990s"), a day with a German month name
// ("5. januar 2024"), an English month name first ("January 5, 2024") and
// numeric dates in day-month-year order ("05.01.2024", "5/1/2024").
// Spoken as the day's ordinal, the month and the year's words. Pure,
// thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::de::date {

struct MonthRow {
    std::string_view written;
    std::string_view spoken;
};

// The row of the German month table whose written form equals the second
// word exactly; callers pass at least two words.
std::optional<MonthRow> find_month(const std::vector<std::string_view>& words);

// "null" for 0, otherwise the German words of the year.
std::string year_words(std::uint32_t year);

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::de::date
