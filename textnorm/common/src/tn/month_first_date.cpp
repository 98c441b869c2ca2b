/*
 * Reads dates that open with a full English month name, such as "March 5th, 2024", into month, day
 * and an optional year text. The work is done on a lower-cased copy: the month is matched and
 * removed, the remainder is split into day and year, and the day is checked last.
 * may_open_month_first_date judges a single token and answers true when its bytes are not ASCII
 * and so leave the matter open.
 */
#include "textnorm/tn/month_first_date.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"

#include <algorithm>
#include <array>

namespace textnorm::tn {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames{
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december",
};

bool is_four_digits(std::string_view text) {
    return text.size() == 4 && all_ascii_digits(text);
}

}  // namespace

// The limit is 31 for every month.
std::optional<std::uint32_t> read_day_of_month(std::string_view text) {
    const auto day = read_u32_digits(text);
    if (!day || *day < 1 || *day > 31) return std::nullopt;
    return day;
}

// The suffix is not compared with the number before it.
std::string_view strip_day_suffixes(std::string_view text) {
    for (const std::string_view suffix : {"st", "nd", "rd", "th"}) {
        text = text::trim_end_matches(text, suffix);
    }
    return text;
}

std::string_view strip_trailing_punctuation(std::string_view text) {
    while (!text.empty() && std::string_view(".,!?").find(text.back()) != std::string_view::npos) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<MonthFirstDate> read_month_first_date(std::string_view text) {
    // An ASCII first character lowers to itself or its small letter, so only
    // a month's initial may open the text; most spans offered open with a
    // digit, and lowering a whole span that is not ASCII is costly.
    if (!text.empty() && static_cast<unsigned char>(text.front()) < 0x80) {
        const char c = text.front();
        const char initial = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        // These are the initials of kMonthNames; a name with another initial would be turned away
        // here before the table is searched.
        if (std::string_view("adfjmnos").find(initial) == std::string_view::npos) return std::nullopt;
    }
    const std::string lower = text::to_lower(text);
    const std::string_view u = lower;
    MonthFirstDate date;
    std::string_view rest;
    for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
        const std::string_view name = kMonthNames[i];
        if (!u.starts_with(name)) continue;
        // The name must end here, so "mayor 5" does not count as "may".
        if (u.size() > name.size() && u[name.size()] != ' ' && u[name.size()] != ',') continue;
        date.month = static_cast<std::uint32_t>(i + 1);
        rest = u.substr(name.size());
        break;
    }
    // The loop stores 1 to 12, so 0 means that no name matched.
    if (date.month == 0) return std::nullopt;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;

    std::string_view day_text = rest;
    std::optional<std::string_view> year_text;
    // Commas right after the month are already gone, so this one stands between day and year. The
    // text behind it becomes the year without a digit test.
    if (const std::size_t comma = rest.find(','); comma != std::string_view::npos) {
        day_text = rest.substr(0, comma);
        year_text = rest.substr(comma + 1);
    } else if (const std::size_t space = rest.find(' ');
               space != std::string_view::npos && rest.find(' ', space + 1) == std::string_view::npos) {
        // Without a comma the split needs exactly one space and a four-digit year: "5th 2024."
        // gives "5th" and "2024". Otherwise the whole remainder stays the day text, so "5 apples"
        // fails the day check.
        const std::string_view first = rest.substr(0, space);
        const std::string_view second = strip_trailing_punctuation(rest.substr(space + 1));
        if (all_ascii_digits(strip_day_suffixes(first)) && is_four_digits(second)) {
            day_text = first;
            year_text = second;
        }
    }

    const auto day = read_day_of_month(strip_day_suffixes(text::trim(day_text)));
    if (!day) return std::nullopt;
    date.day = *day;
    // The year is copied because year_text points into lower, which ends with this function.
    if (year_text) date.year = std::string(strip_trailing_punctuation(text::trim(*year_text)));
    return date;
}

// The leading letters must form a whole name: "May," passes, "Mar" does not.
bool may_open_month_first_date(std::string_view token) {
    std::string letters;
    for (const char c : token) {
        if (c >= 'A' && c <= 'Z') {
            letters += static_cast<char>(c - 'A' + 'a');
        } else if (c >= 'a' && c <= 'z') {
            letters += c;
        } else {
            // Past the letters only a space or a comma may follow a name; a
            // byte of another script could lower-case to more letters.
            if (static_cast<unsigned char>(c) >= 0x80) return true;
            break;
        }
    }
    // An empty token gives true, "5th" gives false.
    if (letters.empty()) return token.empty() || static_cast<unsigned char>(token.front()) >= 0x80;
    return std::ranges::find(kMonthNames, letters) != kMonthNames.end();
}

}  // namespace textnorm::tn
