/*
 * Recognizes written dates and speaks them in lower-case words, with years split into pairs of
 * digits. parse tries the forms in turn: decades, dates with a month name, numeric dates,
 * quarters, eras and last a bare year; the first reader that succeeds gives the answer. The
 * readers share the month and day tables and verbalize_year, which also serves callers outside
 * dates. Month and day numbers count from 1 and are range-checked before they index a table.
 */
#include "textnorm/tn/en/date.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/integer_text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace textnorm::tn::en::date {

namespace {

constexpr std::array<std::string_view, 12> MONTHS{
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december",
};

struct MonthWord {
    std::string_view word;
    std::uint32_t month;
};

// Each month number is used as an index into MONTHS after subtracting 1, so it must stay within 1
// to 12. "may" has a single row because its short and full forms are the same.
constexpr std::array<MonthWord, 24> MONTH_WORDS{{
    {"jan", 1},  {"january", 1},  {"feb", 2},  {"february", 2}, {"mar", 3},       {"march", 3},
    {"apr", 4},  {"april", 4},    {"may", 5},  {"jun", 6},      {"june", 6},      {"jul", 7},
    {"july", 7}, {"aug", 8},      {"august", 8}, {"sep", 9},    {"sept", 9},      {"september", 9},
    {"oct", 10}, {"october", 10}, {"nov", 11}, {"november", 11}, {"dec", 12},     {"december", 12},
}};

// Indexed by day minus 1. Quarters take their "first" to "fourth" from here as well.
constexpr std::array<std::string_view, 31> DAY_ORDINALS{
    "first",          "second",        "third",        "fourth",       "fifth",        "sixth",
    "seventh",        "eighth",        "ninth",        "tenth",        "eleventh",     "twelfth",
    "thirteenth",     "fourteenth",    "fifteenth",    "sixteenth",    "seventeenth",  "eighteenth",
    "nineteenth",     "twentieth",     "twenty first", "twenty second", "twenty third", "twenty fourth",
    "twenty fifth",   "twenty sixth",  "twenty seventh", "twenty eighth", "twenty ninth", "thirtieth",
    "thirty first",
};

struct Plural {
    std::string_view word;
    std::string_view plural;
};

// Matched against the last spoken word of a year, which is why "hundred" and "thousand" are here:
// 1900 is said "nineteen hundred", so "1900s" becomes "nineteen hundreds".
constexpr std::array<Plural, 11> DECADE_PLURALS{{
    {"ten", "tens"},         {"twenty", "twenties"}, {"thirty", "thirties"}, {"forty", "forties"},
    {"fifty", "fifties"},    {"sixty", "sixties"},   {"seventy", "seventies"}, {"eighty", "eighties"},
    {"ninety", "nineties"},  {"hundred", "hundreds"}, {"thousand", "thousands"},
}};

std::string words(std::uint32_t n) {
    return number_to_words(static_cast<std::int64_t>(n));
}

std::string join3(std::string_view a, std::string_view b, std::string_view c) {
    std::string out(a);
    out += ' ';
    out += b;
    out += ' ';
    out += c;
    return out;
}

// "1990s", "'80s", "80 s".
std::optional<std::string> read_plain_decade(std::string_view t) {
    // Declared outside the block below because rest may go on viewing it until the function
    // returns.
    std::string joined;
    std::string_view rest = t;
    if (t.size() >= 2 && t.ends_with(" s")) {
        joined = std::string(t.substr(0, t.size() - 2)) + "s";
        rest = joined;
    }
    if (!rest.ends_with('s')) return std::nullopt;
    rest.remove_suffix(1);
    if (rest.starts_with('\'')) rest.remove_prefix(1);
    if (!all_ascii_digits(rest)) return std::nullopt;
    const std::optional<std::uint32_t> value = parse_u32(rest);
    // A decade must be a multiple of ten, so "1985s" gives nothing.
    if (!value || *value % 10 != 0) return std::nullopt;
    if (rest.size() == 2) {
        // "80s" and "'80s" both become "eighties"; "00s" gives nothing, since the plural table has
        // no row for zero.
        if (auto plural = decade_plural(words(*value))) return std::string(*plural);
        return std::nullopt;
    }
    if (rest.size() != 4 || *value < 1000) return std::nullopt;
    // Just the last word takes the plural: 1990 is said "nineteen ninety", "ninety" turns into
    // "nineties", and the result is "nineteen nineties".
    const std::string year = verbalize_year(*value);
    const std::size_t last_space = year.rfind(' ');
    const std::string_view last =
        last_space == std::string::npos ? std::string_view(year) : std::string_view(year).substr(last_space + 1);
    const std::optional<std::string_view> plural = decade_plural(last);
    if (!plural) return std::nullopt;
    if (last_space == std::string::npos) return std::string(*plural);
    return year.substr(0, last_space + 1) + std::string(*plural);
}

// The text must not be empty, because front() is read at once; parse has already turned empty
// spans away.
std::optional<std::string> read_decade(std::string_view t) {
    // Every decade opens with its digits or an apostrophe.
    if (!(t.front() >= '0' && t.front() <= '9') && t.front() != '\'') return std::nullopt;
    // "1980s-style": the decade, then its suffix as a word.
    if (const std::size_t hyphen = t.find("s-"); hyphen != std::string_view::npos && hyphen + 2 < t.size()) {
        const std::string_view suffix = t.substr(hyphen + 2);
        // Setting bit 0x20 folds ASCII capitals onto small letters, so one range test covers both
        // cases. A space, digit or second hyphen in the suffix refuses the span.
        const bool letters = std::ranges::all_of(suffix, [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
        if (!letters) return std::nullopt;
        // The cut keeps the "s": in "1980s-style" the match is at index 4, so "1980s" is read as
        // the decade and "style" is added after it.
        auto decade = read_plain_decade(t.substr(0, hyphen + 1));
        if (!decade) return std::nullopt;
        return *decade + ' ' + std::string(suffix);
    }
    return read_plain_decade(t);
}

// Accepts 1000 to 2099.
bool dotted_year(std::string_view field) {
    const auto year = parse_u32(field);
    return year && *year >= 1000 && *year < 2100;
}

// Three fields split at the one separator that occurs exactly twice.
std::optional<std::array<std::string_view, 3>> numeric_fields(std::string_view t) {
    // The order matters when two separators each occur twice: the earlier one in this list wins.
    // The fields are not checked here and may be empty, so the caller has to validate them.
    for (const char sep : {'/', '-', '.'}) {
        if (std::count(t.begin(), t.end(), sep) != 2) continue;
        const std::size_t first = t.find(sep);
        const std::size_t second = t.find(sep, first + 1);
        return std::array<std::string_view, 3>{t.substr(0, first), t.substr(first + 1, second - first - 1),
                                               t.substr(second + 1)};
    }
    return std::nullopt;
}

std::optional<std::string> read_numeric(std::string_view t) {
    const auto fields = numeric_fields(t);
    if (!fields) return std::nullopt;
    // The first field starts at the beginning of t, so t[a.size()] below is the separator itself.
    const auto [a, b, c] = *fields;
    // Full stops between numbers make a date only with a four-digit year
    // ("25.12.2020"); "3.5.17" is a version.
    if (t[a.size()] == '.' && a.size() != 4 && c.size() != 4) return std::nullopt;
    // Nor is "6.1.7601": a dotted date's year is one the calendar reads.
    if (t[a.size()] == '.' && c.size() == 4 && !dotted_year(c)) return std::nullopt;
    // A month name in front fixes the order as month, day, year: "Jan/5/2020" gives "january fifth
    // twenty twenty".
    if (const auto month = parse_month(a)) {
        const auto day = parse_day(b);
        const auto year = verbalize_year_field(c);
        if (!day || !year) return std::nullopt;
        return join3(*month, day_ordinal(*day), *year);
    }
    // Four characters in front mean year, month, day: "2020-05-17" gives "may seventeenth twenty
    // twenty".
    if (a.size() == 4) {
        const auto year = parse_u32(a);
        const auto month = parse_u32(b);
        const auto day = parse_day(c);
        if (!year || !month || *month < 1 || *month > 12 || !day) return std::nullopt;
        return join3(MONTHS[*month - 1], day_ordinal(*day), verbalize_year(*year));
    }
    const auto year = verbalize_year_field(c);
    const auto first = parse_u32(a);
    const auto second = parse_u32(b);
    if (!year || !first || !second) return std::nullopt;
    // With two plain numbers in front, the month comes first whenever the first number can be one:
    // "5/12/2020" is May 12. A second number of 0 is also sent into this branch, whose range test
    // refuses it; in the day-first branch it would index MONTHS before its start.
    if (*first <= 12 || *second == 0) {
        if (*first < 1 || *second < 1 || *second > 31) return std::nullopt;
        return join3(MONTHS[*first - 1], day_ordinal(*second), *year);
    }
    // The first number is at least 13 and the second at least 1 by now, so the upper limits are
    // enough. "25/12/2020" gives "the twenty fifth of december twenty twenty".
    if (*first > 31 || *second > 12) return std::nullopt;
    return "the " + std::string(day_ordinal(*first)) + " of " + std::string(MONTHS[*second - 1]) + " " + *year;
}

std::optional<std::string> read_quarter(std::string_view t) {
    const std::size_t q = t.find_first_of("Qq");
    if (q == std::string_view::npos) return std::nullopt;
    // The quarter number is read from before the letter and the year from after it, each trimmed:
    // "3Q2020" gives "the third quarter of twenty twenty".
    const auto quarter = parse_u32(text::trim(t.substr(0, q)));
    const std::string_view year = text::trim(t.substr(q + 1));
    if (!quarter || *quarter < 1 || *quarter > 4) return std::nullopt;
    if (!all_ascii_digits(year) || (year.size() != 2 && year.size() != 4)) return std::nullopt;
    const auto value = parse_u32(year);
    if (!value) return std::nullopt;
    // A two-digit year is said as a plain number here, so "09" is "nine", while
    // verbalize_year_field would spell its digits.
    return "the " + std::string(day_ordinal(*quarter)) + " quarter of " + verbalize_year(*value);
}

std::optional<std::string> read_era(std::string_view t) {
    // The era is what follows the last space, so "500BC" is not read and "500 B. C." fails with
    // just "C" as its era.
    const std::size_t space = t.rfind(' ');
    if (space == std::string_view::npos) return std::nullopt;
    // Only a to d (either case) can upper-case to these letters, so ASCII
    // upper-casing decides the same as full Unicode upper-casing.
    std::string era;
    // Full stops are dropped and letters raised, so "500 b.c." gives "five hundred BC".
    for (const char c : text::trim(t.substr(space + 1))) {
        if (c == '.') continue;
        era += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (era != "AD" && era != "BC") return std::nullopt;
    const std::string_view number = text::trim(t.substr(0, space));
    if (!all_ascii_digits(number)) return std::nullopt;
    const auto value = parse_u32(number);
    if (!value) return std::nullopt;
    return verbalize_year(*value) + " " + era;
}

std::optional<std::string> read_bare_year(std::string_view t) {
    if (t.size() != 4 || !all_ascii_digits(t)) return std::nullopt;
    const auto value = parse_u32(t);
    // Round centuries such as 1900 and 2000 are refused when they stand alone, though
    // verbalize_year can say them as part of a longer date.
    if (!value || *value < 1000 || *value > 2099 || *value % 100 == 0) return std::nullopt;
    return verbalize_year(*value);
}

}  // namespace

// Takes any 32-bit value, since house numbers come through here too. The number is split into its
// hundreds and the last two digits, and "oh" fills in for a zero in the tens: 805 is "eight oh
// five" and 1905 is "nineteen oh five".
std::string verbalize_year(std::uint32_t year) {
    if (year == 0) return "zero";
    if (year < 100) return words(year);
    const std::uint32_t r = year % 100;
    if (year < 1000) {
        const std::uint32_t h = year / 100;
        if (r == 0) return words(h) + " hundred";
        if (r >= 10) return words(h) + " " + words(r);
        return words(h) + " oh " + words(r);
    }
    if (r != 0) {
        // Without this case 2005 would come out as "twenty oh five"; from 2010 on, the pair
        // reading applies, as in "twenty ten".
        if (year >= 2000 && year <= 2099 && r < 10) return "two thousand " + words(r);
        return words(year / 100) + (r >= 10 ? " " : " oh ") + words(r);
    }
    // 1900 is not a multiple of 1000 and gives "nineteen hundred"; 2000 is one and gives "two
    // thousand".
    if (year % 1000 != 0) return words(year / 100) + " hundred";
    return words(year / 1000) + " thousand";
}

std::optional<std::string_view> parse_month(std::string_view word) {
    // Lowered on the stack: the date reach asks at every word. Only ASCII
    // letters lower-case to a month's letters (the Kelvin sign, the one other
    // letter that lower-cases into ASCII, is in no month).
    const std::string_view trimmed = text::trim(word);
    std::array<char, 10> letters{};  // "september."
    // Must come before the copy, which would otherwise write past the ten bytes. The longest
    // accepted form is "september" with a stop, and that one is refused further down.
    if (trimmed.size() > letters.size()) return std::nullopt;
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        letters[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::string_view lower(letters.data(), trimmed.size());
    const bool had_dot = lower.ends_with('.');
    // One full stop at most is removed, so "sept." can match and "sept.." cannot.
    if (had_dot) lower.remove_suffix(1);
    for (const MonthWord& row : MONTH_WORDS) {
        if (row.word != lower) continue;
        // The result views the constant month table and not the local buffer, so it stays valid
        // after the return.
        const std::string_view name = MONTHS[row.month - 1];
        // A full stop marks an abbreviation only.
        if (had_dot && name == lower) return std::nullopt;
        return name;
    }
    return std::nullopt;
}

std::optional<std::string_view> month_name(std::uint32_t month) {
    if (month < 1 || month > 12) return std::nullopt;
    return MONTHS[month - 1];
}

std::optional<std::uint32_t> parse_day(std::string_view text) {
    std::string_view rest = text::trim(text);
    // The ending is removed without comparing it to the number, and in lower case only: "3rd" is
    // 3, while "3RD" still has letters left and gives nothing.
    for (const std::string_view suffix : {"st", "nd", "rd", "th"}) {
        while (rest.ends_with(suffix)) rest.remove_suffix(suffix.size());
    }
    if (!all_ascii_digits(rest)) return std::nullopt;
    const auto value = parse_u32(rest);
    if (!value || *value < 1 || *value > 31) return std::nullopt;
    return value;
}

// Does no range check: day must be 1 to 31, which callers here ensure through parse_day or their
// own tests.
std::string_view day_ordinal(std::uint32_t day) {
    return DAY_ORDINALS[day - 1];
}

std::optional<std::string> parse_month_name_date(std::string_view text) {
    // The pieces below are views into this copy, so it has to outlive them. Commas and hyphens
    // become spaces, which lets "May-5-2020" split like "May 5 2020".
    std::string spaced(text);
    for (char& c : spaced) {
        if (c == ',' || c == '-') c = ' ';
    }
    const std::vector<std::string_view> pieces = text::split_white_space(spaced);
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    std::optional<std::string> year;
    if (pieces.size() == 3) {
        std::string_view field = text::trim(pieces[2]);
        while (field.ends_with('.')) field.remove_suffix(1);
        // A third piece must be a year of exactly four digits, once its closing full stops are
        // gone.
        if (field.size() != 4 || !all_ascii_digits(field)) return std::nullopt;
        year = verbalize_year(*parse_u32(field));
    }
    // Looks at the original text, because the copy has lost its commas. A comma anywhere puts one
    // before the spoken year: "May 5, 2020" gives "may fifth, twenty twenty".
    const bool with_comma = text.find(',') != std::string_view::npos;
    if (const auto month = parse_month(pieces[0])) {
        const auto day = parse_day(pieces[1]);
        if (!day) return std::nullopt;
        return append_year(std::string(*month) + " " + std::string(day_ordinal(*day)), year, with_comma);
    }
    // Day first gives a different wording: "5th May" becomes "the fifth of may".
    const auto day = parse_day(pieces[0]);
    const auto month = parse_month(pieces[1]);
    if (!day || !month) return std::nullopt;
    return append_year("the " + std::string(day_ordinal(*day)) + " of " + std::string(*month), year, with_comma);
}

std::optional<std::string> verbalize_year_field(std::string_view field) {
    if (!all_ascii_digits(field)) return std::nullopt;
    if (field.size() == 2) {
        // "05" is spelled digit by digit, since as a number its zero would be lost.
        if (field.front() == '0') return spell_digits(field);
        return words(*parse_u32(field));
    }
    if (field.size() == 4) return verbalize_year(*parse_u32(field));
    return std::nullopt;
}

std::optional<std::string_view> decade_plural(std::string_view word) {
    for (const Plural& row : DECADE_PLURALS) {
        if (row.word == word) return row.plural;
    }
    return std::nullopt;
}

std::string append_year(std::string_view date, const std::optional<std::string>& year, bool with_comma) {
    std::string out(date);
    if (!year) return out;
    out += with_comma ? ", " : " ";
    out += *year;
    return out;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (t.empty()) return std::nullopt;
    if (auto decade = read_decade(t)) return decade;
    if (t.size() >= 4 && t.starts_with("the ")) {
        // Accepts the day-first wording alone. "the May 5" would be read as "may fifth", which
        // lacks the leading "the " and is dropped.
        if (auto dated = parse_month_name_date(t.substr(4)); dated && dated->starts_with("the ")) return dated;
    }
    // Comes before the numeric reader, so "Jan-5-2020" is settled here, while "Jan/5/2020" has no
    // spaces or hyphens to split at and goes on to read_numeric.
    if (auto dated = parse_month_name_date(t)) return dated;
    if (auto numeric = read_numeric(t)) return numeric;
    if (auto quarter = read_quarter(t)) return quarter;
    if (auto era = read_era(t)) return era;
    return read_bare_year(t);
}

}  // namespace textnorm::tn::en::date
