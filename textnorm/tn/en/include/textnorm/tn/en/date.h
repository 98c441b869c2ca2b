#pragma once
// English date class of the rule-based normalizer: numeric dates, dates with a
// month name, decades, quarters, years with an era and bare years, plus the
// year reader other classes share. Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::date {

// The spoken date of the trimmed span, or nothing.
std::optional<std::string> parse(std::string_view span);

// A year as said aloud ("nineteen oh five", "two thousand", "sixteen hundred").
std::string verbalize_year(std::uint32_t year);

// The lower-case month name a word stands for ("Sept." gives "september").
std::optional<std::string_view> parse_month(std::string_view word);

// "january" to "december" for 1 to 12, nothing otherwise.
std::optional<std::string_view> month_name(std::uint32_t month);

// A day number 1 to 31, with any trailing "st", "nd", "rd", "th" copies removed.
std::optional<std::uint32_t> parse_day(std::string_view text);

// "first" to "thirty first"; callers pass 1 to 31.
std::string_view day_ordinal(std::uint32_t day);

// "January 5, 2024", "5 Jan 2024", "Sept-21-1999" and the like.
std::optional<std::string> parse_month_name_date(std::string_view text);

// Two digits (said digit by digit after a leading zero) or four (a year).
std::optional<std::string> verbalize_year_field(std::string_view field);

// "nineties" for "ninety", "hundreds" for "hundred"; nothing for other words.
std::optional<std::string_view> decade_plural(std::string_view word);

// The date, then the year after ", " (with_comma) or " ".
std::string append_year(std::string_view date, const std::optional<std::string>& year, bool with_comma);

}  // namespace textnorm::tn::en::date
