#pragma once
// Dates written with an English month name first ("January 5, 2024",
// "march 3rd", "June 3 2024."), read the same way by the German, Spanish,
// French, Hindi and Chinese date classes; each says the pieces in its own
// words. Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {

struct MonthFirstDate {
    std::uint32_t month = 0;  // 1 to 12
    std::uint32_t day = 0;    // 1 to 31
    // The text after the day ("2024", or whatever follows the comma), trimmed
    // and without trailing ".", ",", "!" and "?"; it may be empty and is not
    // checked. Nothing when no year text was written.
    std::optional<std::string> year;
};

// The text lower-cased must begin with a month name ("january" ... "december")
// followed by the end, a space or ","; spaces and commas after it are
// skipped and something must remain. With a "," there, the day text is before
// the first "," and the year text after it. Otherwise "<day> <year>" with a
// four-digit year (trailing punctuation removed) splits into both, and any
// other remainder is all day text. The day, without trailing "st", "nd", "rd"
// and "th", must be 1 to 31. Nothing otherwise.
std::optional<MonthFirstDate> read_month_first_date(std::string_view text);

// False only when no text opening with this token is a month-first date: it
// opens with ASCII letters that are no English month name.
bool may_open_month_first_date(std::string_view token);

// ASCII digits (no sign) read as a day of the month, 1 to 31.
std::optional<std::uint32_t> read_day_of_month(std::string_view text);

// Every trailing "st", then every "nd", "rd" and "th" ("3rd" gives "3").
std::string_view strip_day_suffixes(std::string_view text);

// Without every trailing ".", ",", "!" and "?".
std::string_view strip_trailing_punctuation(std::string_view text);

}  // namespace textnorm::tn
