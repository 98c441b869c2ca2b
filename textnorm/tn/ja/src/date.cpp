/*
 * Turns a written date into Japanese words in Latin letters. parse trims the span and offers it to
 * four readers in a fixed order: decade, kanji marks, English month name, then three numeric
 * pieces. A reader that does not recognise the text returns nothing and the next one tries.
 * Numbers must be ASCII digits within limits, and day_reading and month_reading supply the words
 * for every form with a month. Day limits do not depend on the month, so 2月31日 is still read. Year
 * ranges go a separate way, through parse_year_range and its word table.
 */
#include "textnorm/tn/ja/date.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/ja/number_words.h"

#include <array>
#include <vector>

namespace textnorm::tn::ja::date {

namespace {

constexpr std::string_view kYearMark = "\u5E74";   // 年
constexpr std::string_view kMonthMark = "\u6708";  // 月
constexpr std::string_view kDayMark = "\u65E5";    // 日

// The position gives the month number, less one, so the order matters. Lower case is required
// because the input is lowered before it is compared.
constexpr std::array<std::string_view, 12> kMonthNames{
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december",
};

// Indexed by the day itself; slot 0 only fills the gap so that day 1 sits at index 1.
constexpr std::array<std::string_view, 11> kFirstDays{
    "",     "tsuitachi", "futsuka", "mikka", "yokka",    "itsuka",
    "muika", "nanoka",    "youka",   "kokonoka", "tooka",
};

// All ASCII digits, parsed as unsigned 32 bits, inside [low, high].
std::optional<std::uint32_t> read_in(std::string_view digits, std::uint32_t low, std::uint32_t high) {
    if (!all_ascii_digits(digits)) return std::nullopt;
    const auto value = parse_u32(digits);
    // Leading zeros do not count towards the limits: "03" is 3. A number too large for 32 bits
    // gives no value and is refused here too.
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

// Big-endian order: 2024, 3, 15 becomes "ni sen ni juu yon nen san gatsu juu go nichi".
std::string full_date(std::uint32_t year, std::uint32_t month, std::uint32_t day) {
    return number_to_words(year) + " nen " + month_reading(month) + " " + day_reading(day);
}

std::string_view strip_trailing(std::string_view text, std::string_view chars) {
    while (!text.empty() && chars.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
    return text;
}

// Each ordinal suffix in turn, as often as it repeats at the end.
std::string_view strip_day_suffixes(std::string_view text) {
    // The suffix is not matched to the number, so "1th" passes as 1.
    for (const std::string_view suffix : {"st", "nd", "rd", "th"}) {
        while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
    }
    return text;
}

std::optional<std::string> decade(std::string_view t) {
    // Exactly four characters and a lower-case "s"; "990s" and "1990's" fail on length alone.
    if (t.size() != 5 || t.back() != 's') return std::nullopt;
    // The lower limit refuses a padded year such as "0990s", which has the right length.
    const auto value = read_in(t.substr(0, 4), 1000, 9999);
    if (!value || *value % 10 != 0) return std::nullopt;
    return number_to_words(*value) + " nen dai";
}

std::optional<std::string> kanji_date(std::string_view t) {
    // Each mark is searched for only in the text after the previous one, so year, month and day
    // must come in that order.
    const std::size_t year_mark = t.find(kYearMark);
    if (year_mark == std::string_view::npos) return std::nullopt;
    // Year 0 is allowed. The piece is not trimmed, so a space next to the digits refuses the date.
    const auto year = read_in(t.substr(0, year_mark), 0, UINT32_MAX);
    if (!year) return std::nullopt;

    const std::string_view after_year = t.substr(year_mark + kYearMark.size());
    const std::size_t month_mark = after_year.find(kMonthMark);
    if (month_mark == std::string_view::npos) return std::nullopt;
    const auto month = read_in(after_year.substr(0, month_mark), 1, 12);
    if (!month) return std::nullopt;

    const std::string_view rest = after_year.substr(month_mark + kMonthMark.size());
    const std::size_t day_mark = rest.find(kDayMark);
    // Text after 日 would be lost from the reading: not a date then.
    if (day_mark != std::string_view::npos && day_mark + kDayMark.size() != rest.size()) return std::nullopt;
    // 日 may be left out, and only then are spaces around the day dropped: "4月 1" is read, "1月 1日"
    // is not.
    const std::string_view day_text = day_mark == std::string_view::npos ? text::trim(rest) : rest.substr(0, day_mark);
    const auto day = read_in(day_text, 1, 31);
    if (!day) return std::nullopt;
    return full_date(*year, *month, *day);
}

// Keeps empty pieces, so n separators always give n + 1 pieces and callers can check the shape by
// counting. The pieces are views into the text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Runs one step past the last character so that the final piece, which no separator ends, is
    // stored as well.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

std::optional<std::string> month_name_date(std::string_view t) {
    const std::string lower = text::to_lower(t);
    // Every view below points into lower, so lower has to stay alive and unchanged until the words
    // are built.
    const std::string_view l = lower;

    std::optional<std::uint32_t> month;
    std::string_view r;
    for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
        const std::string_view name = kMonthNames[i];
        // The name must be followed by a space or comma, which keeps "mayday 5" from being May.
        // The size test comes first because it makes the index valid.
        if (l.size() > name.size() && l.starts_with(name) && (l[name.size()] == ' ' || l[name.size()] == ',')) {
            month = static_cast<std::uint32_t>(i + 1);
            r = l.substr(name.size());
            break;
        }
    }
    if (!month) return std::nullopt;
    while (!r.empty() && (r.front() == ' ' || r.front() == ',')) r.remove_prefix(1);
    if (r.empty()) return std::nullopt;

    std::string_view day_text = r;
    std::optional<std::string_view> year_text;
    // With a comma, the day stands before it and the year after: "15, 2024" gives "15" and "2024".
    // In "3," the year text is empty, which later means no year.
    if (const std::size_t comma = r.find(','); comma != std::string_view::npos) {
        day_text = r.substr(0, comma);
        year_text = text::trim(r.substr(comma + 1));
    } else if (const auto pieces = split(r, ' '); pieces.size() == 2) {
        const std::string_view year_piece = strip_trailing(pieces[1], ".,!?");
        // Without a comma, a year needs exactly four digits: "5th 2024." splits into 5 and 2024.
        // Otherwise day_text stays whole, and "2 24" is refused below because of its space.
        if (all_ascii_digits(strip_day_suffixes(pieces[0])) && year_piece.size() == 4 &&
            all_ascii_digits(year_piece)) {
            day_text = pieces[0];
            year_text = year_piece;
        }
    }

    const auto day = read_in(strip_day_suffixes(text::trim(day_text)), 1, 31);
    if (!day) return std::nullopt;
    const std::string month_day = month_reading(*month) + " " + day_reading(*day);
    if (!year_text) return month_day;

    const std::string_view year_digits = strip_trailing(text::trim(*year_text), ".,!?");
    if (year_digits.empty()) return month_day;
    // Words after the comma ("next year") would vanish from the reading.
    if (!all_ascii_digits(year_digits)) return std::nullopt;
    // After a comma the number of digits is free, so 12345 is a year; one beyond 32 bits refuses
    // the whole date instead of dropping the year.
    const auto year = parse_u32(year_digits);
    if (!year) return std::nullopt;
    return number_to_words(*year) + " nen " + month_day;
}

std::optional<std::string> numeric_date(std::string_view t) {
    char separator = '/';
    // A slash takes precedence, so mixed separators leave the wrong number of pieces: "2024/3-5"
    // splits into two and is refused.
    if (t.find('/') == std::string_view::npos) {
        if (t.find('-') == std::string_view::npos) return std::nullopt;
        separator = '-';
    }
    const auto pieces = split(t, separator);
    if (pieces.size() != 3) return std::nullopt;
    // Starting at 32 keeps a possible day from being taken as the year: "15/3/20" is refused,
    // while "0032/1/1" is year 32.
    const auto year = read_in(pieces[0], 32, UINT32_MAX);
    const auto month = read_in(pieces[1], 1, 12);
    const auto day = read_in(pieces[2], 1, 31);
    if (!year || !month || !day) return std::nullopt;
    return full_date(*year, *month, *day);
}

}  // namespace

std::string day_reading(std::uint32_t day) {
    // The range test also protects the table index. Days 14, 20 and 24 follow as exceptions, and
    // the rest take the plain number with "nichi".
    if (day >= 1 && day <= 10) return std::string(kFirstDays[day]);
    if (day == 14) return "juu yokka";
    if (day == 20) return "hatsuka";
    if (day == 24) return "ni juu yokka";
    return number_to_words(day) + " nichi";
}

std::string month_reading(std::uint32_t month) {
    return number_to_words(month) + " gatsu";
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (auto spoken = decade(t)) return spoken;
    if (auto spoken = kanji_date(t)) return spoken;
    if (auto spoken = month_name_date(t)) return spoken;
    return numeric_date(t);
}

namespace {

std::string range_year(std::uint32_t year) { return number_to_words(year) + " nen"; }

}  // namespace

std::string count_words(std::uint32_t n) { return number_to_words(n); }
std::string short_year(std::uint32_t n) { return number_to_words(n) + " nen"; }

// "kara" stands between the two years: "1981-1989" is spoken as the first year with "nen", "kara",
// then the second with "nen".
const YearRangeWords YEAR_RANGE{range_year, "kara", "", short_year, count_words};

std::optional<std::string> parse_year_range(std::string_view span) {
    return read_year_range(span, YEAR_RANGE);
}

}  // namespace textnorm::tn::ja::date
