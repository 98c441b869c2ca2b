#pragma once
// German date class: decades ("1990s"), a day with a German month name
// ("5. Januar 2024"), an English month name first ("January 5, 2024") and
// numeric dates in day-month-year order ("05.01.2024", "5/1/2024").
// Spoken as the day's ordinal, the month and the year's words ("fünfter
// Januar"); after an article in the article's case ("am fünften Januar").
// Pure, thread-safe.

#include "textnorm/tn/tn_class.h"
#include "textnorm/tn/year_range.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::de::date {

struct MonthRow {
    std::string_view written;  // lower case
    std::string_view spoken;
};

// The German month names a date reads.
extern const std::span<const MonthRow> MONTHS;

// Words that join two days after one article, which declines both ("vom 12.
// bis 14. Mai", "am 3. und 4. Oktober").
extern const std::span<const std::string_view> DAY_JOINERS;

// The row of the German month table whose written form equals the second
// word exactly; callers pass at least two words.
std::optional<MonthRow> find_month(const std::vector<std::string_view>& words);

// "null" for 0, 1100 to 1999 in hundreds ("neunzehnhundertneunzig"),
// otherwise the German words of the year.
std::string year_words(std::uint32_t year);

std::optional<std::string> parse(std::string_view span);

// An article of ordinal::ARTICLES as written, then a date with a German month
// name or in digits, its day in the article's case: "am 3. Oktober" -> "am
// dritten Oktober", "der 3. Oktober" -> "der dritte Oktober". Two days joined
// by "bis", "und", "oder", "sowie" or a dash both take that case: "vom 12.
// bis 14. Mai" -> "vom zwölften bis vierzehnten Mai", "am 3. und 4." -> "am
// dritten und vierten".
std::optional<std::string> parse_after_article(std::string_view span);
std::size_t after_article_reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

// "1981-1989", "1990\u20132005": two years as a date says them, "neunzehnhunderteinundachtzig bis neunzehnhundertneunundachtzig".
extern const YearRangeWords YEAR_RANGE;
std::optional<std::string> parse_year_range(std::string_view span);

}  // namespace textnorm::tn::de::date
