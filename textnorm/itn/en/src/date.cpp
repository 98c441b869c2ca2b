/*
 * Turns a span of English date words into a written date, such as "Q2 2022", "1980s", "44BC" or
 * "july 21 1969". parse filters the words and then tries the forms in a fixed order, and the first
 * one that gives a result wins. Matching is done on the lower-case text, while month names are
 * copied from the original text to keep their case. Years mostly go through parse_year, other
 * numbers through the cardinal reader and spoken days through the ordinal converter.
 */
#include "textnorm/itn/en/date.h"

#include "affix.h"
#include "textnorm/itn/en/cardinal.h"
#include "textnorm/int128.h"
#include "textnorm/itn/en/ordinal.h"
#include "textnorm/text_util.h"

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace textnorm::itn::en::date {

namespace {

using affix::in_range;
using Words = std::vector<std::string_view>;

// The largest year value; base_plus subtracts its base from it so that the sum cannot overflow.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct Entry {
    std::string_view word;
    std::int64_t value;
};

template <std::size_t N>
std::optional<std::int64_t> lookup(const std::array<Entry, N>& table, std::string_view word) {
    for (const auto& e : table) {
        if (e.word == word) return e.value;
    }
    return std::nullopt;
}

constexpr std::array<std::string_view, 12> kMonths = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

// The trailing space belongs to each phrase, so what follows it starts directly with the year.
constexpr std::array<Entry, 4> kQuarters = {{
    {"first quarter of ", 1}, {"second quarter of ", 2}, {"third quarter of ", 3}, {"fourth quarter of ", 4}}};

struct Era {
    std::string_view ending;
    std::string_view written;
};

// The leading space demands a word before the era, and it is cut off together with the letters.
constexpr std::array<Era, 4> kEras = {{{" b c", "BC"}, {" bc", "BC"}, {" a d", "AD"}, {" ad", "AD"}}};

// The values are the two digits to write: "eighties" gives "80s".
constexpr std::array<Entry, 8> kDecades = {{
    {"twenties", 20}, {"thirties", 30}, {"forties", 40}, {"fifties", 50},
    {"sixties", 60},  {"seventies", 70}, {"eighties", 80}, {"nineties", 90}}};

// Looked up with the whole text before the decade, which is why "twenty one" can be one entry:
// "twenty one twenties" gives "2120s".
constexpr std::array<Entry, 12> kDecadeCenturies = {{
    {"ten", 10},      {"eleven", 11},    {"twelve", 12},   {"thirteen", 13},
    {"fourteen", 14}, {"fifteen", 15},   {"sixteen", 16},  {"seventeen", 17},
    {"eighteen", 18}, {"nineteen", 19},  {"twenty", 20},   {"twenty one", 21}}};

// First words of a year said in two halves, already multiplied by 100: "nineteen" plus 84 gives
// 1984.
constexpr std::array<Entry, 10> kYearCenturies = {{
    {"eleven", 1100},   {"twelve", 1200},   {"thirteen", 1300}, {"fourteen", 1400},
    {"fifteen", 1500},  {"sixteen", 1600},  {"seventeen", 1700}, {"eighteen", 1800},
    {"nineteen", 1900}, {"twenty", 2000}}};

// Second words that make a two-word text a year without a month beside it. The single digits are
// missing on purpose of the rule: "twenty twenty" is 2020, but "twenty one" stays a plain number.
constexpr std::array<std::string_view, 18> kBareYearSecondWords = {
    "ten",     "eleven",  "twelve",  "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen",
    "nineteen", "twenty", "thirty",  "forty",    "fifty",    "sixty",   "seventy", "eighty",    "ninety"};

constexpr std::array<std::string_view, 9> kUnitWords = {
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view word) {
    for (const auto w : set) {
        if (w == word) return true;
    }
    return false;
}

std::optional<Int128> read(std::string_view words) { return cardinal::words_to_number(words); }

// base + the number of the words, when it is one and the sum is a year value.
std::optional<std::int64_t> base_plus(std::int64_t base, std::string_view words) {
    const auto v = in_range(read(words), 0, kMax - base);
    if (!v) return std::nullopt;
    return base + *v;
}

// Drops the suffix of a written ordinal: "21st" leaves "21".
std::string digits_of(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (affix::is_ascii_digit(c)) out += c;
    }
    return out;
}

// The day of a spoken ordinal ("twenty first" -> "21").
std::optional<std::string> ordinal_day(std::string_view words) {
    const auto written = ordinal::parse(words);
    if (!written) return std::nullopt;
    return digits_of(*written);
}

// The month as spoken: the first word of the original text that lower-cases
// to it, else the lower-case word.
std::string month_as_spoken(const Words& original, std::string_view month) {
    // Searches by lower-case form but returns the original word, so "May" keeps its capital.
    for (const auto w : original) {
        if (text::to_lower(w) == month) return std::string(w);
    }
    return std::string(month);
}

std::string year_text(std::int64_t y) { return std::to_string(y); }

std::optional<std::string> quarter(std::string_view t) {
    // The shortest phrases, "first quarter of " and "third quarter of ", have 17 characters, so a
    // shorter text cannot match.
    if (t.size() < 17) return std::nullopt;
    for (const auto& q : kQuarters) {
        if (!t.starts_with(q.word)) continue;
        const auto y = parse_year(t.substr(q.word.size()));
        // Once the phrase matches, a bad year ends the attempt, as no other row can match the same
        // start.
        if (!y) return std::nullopt;
        return "Q" + std::to_string(q.value) + ' ' + year_text(*y);
    }
    return std::nullopt;
}

std::optional<std::string> era(std::string_view t) {
    for (const auto& e : kEras) {
        if (!t.ends_with(e.ending)) continue;
        const std::string_view b = t.substr(0, t.size() - e.ending.size());
        const Words words = text::split_white_space(b);
        std::optional<std::int64_t> year;
        // Tries the first word as the century and the others as the year within it: "seven fifty
        // three b c" gives 7 * 100 + 53 and is written "753BC".
        if (words.size() >= 2) {
            const auto h = in_range(read(words[0]), 1, 99);
            const auto l = in_range(read(affix::join(words, 1)), 0, 99);
            if (h && l) {
                // "forty four b c" is the year 44, not 4004: a tens word and a
                // unit word are one number, and that reading is not a
                // century-and-year pair, so the text is left alone.
                const bool one_number = *h >= 20 && *h % 10 == 0 && words.size() == 2 &&
                                        contains(kUnitWords, words[1]);
                if (one_number) return std::nullopt;
                year = *h * 100 + *l;
            }
        }
        // Reached when the halves do not fit. In "four hundred b c" the second half "hundred"
        // reads as 100, above the limit of 99, so the whole phrase is read instead and gives 400.
        if (!year) year = in_range(read(b), std::numeric_limits<std::int64_t>::min(), kMax);
        if (!year) return std::nullopt;
        return year_text(*year) + std::string(e.written);
    }
    return std::nullopt;
}

std::optional<std::string> decade(std::string_view t) {
    for (const auto& d : kDecades) {
        if (!t.ends_with(d.word)) continue;
        // No space is required before the decade, so "nineteennineties" is split like "nineteen
        // nineties", and both give "1990s".
        const std::string_view p = text::trim(t.substr(0, t.size() - d.word.size()));
        if (p.empty()) return std::to_string(d.value) + 's';
        const auto century = lookup(kDecadeCenturies, p);
        if (!century) return std::nullopt;
        return std::to_string(*century) + std::to_string(d.value) + 's';
    }
    return std::nullopt;
}

std::optional<std::string> day_of_month(std::string_view t, std::string_view o) {
    if (!t.starts_with("the ")) return std::nullopt;
    const std::string_view rest = t.substr(4);
    // The first " of " parts the day from the month: "the twenty first of may two thousand five"
    // gives day 21, month "may" and the year words, written "21 may 2005".
    const std::size_t of = rest.find(" of ");
    if (of == std::string_view::npos) return std::nullopt;
    const auto day = ordinal_day(rest.substr(0, of));
    if (!day) return std::nullopt;
    const Words y = text::split_white_space(rest.substr(of + 4));
    if (y.empty() || !month_name(y[0])) return std::nullopt;
    const std::string month = month_as_spoken(text::split_white_space(o), y[0]);
    if (y.size() == 1) return *day + ' ' + month;
    const auto year = parse_year(affix::join(y, 1));
    if (!year) return std::nullopt;
    return *day + ' ' + month + ' ' + year_text(*year);
}

std::optional<std::string> month_and_year(const Words& words, const Words& original) {
    if (words.size() < 2 || !month_name(words[0])) return std::nullopt;
    const auto year = parse_year(affix::join(words, 1));
    if (!year) return std::nullopt;
    // The month is known to be the first word, so the original word at the same place can be taken
    // without a search.
    return std::string(original[0]) + ' ' + year_text(*year);
}

std::optional<std::string> month_and_day(const Words& words, const Words& original) {
    if (words.size() < 2 || !month_name(words[0])) return std::nullopt;
    const std::string month(original[0]);
    // The day may take one to three words, shortest first. For "july twenty first nineteen sixty
    // nine" the two words "twenty first" give 21, and the remaining words give 1969.
    for (std::size_t k = 1; k <= 3 && k < words.size(); ++k) {
        const auto day = ordinal_day(affix::join(words, 1, 1 + k));
        if (!day) continue;
        if (1 + k == words.size()) return month + ' ' + *day;
        // When the remaining words are no year, the loop goes on and tries a longer day.
        if (const auto year = parse_year(affix::join(words, 1 + k))) {
            return month + ' ' + *day + ' ' + year_text(*year);
        }
    }
    // A day said as a plain number takes exactly one word here, and all words after it must form
    // the year: "july four twenty twelve" gives "july 4 2012".
    const auto d = in_range(read(words[1]), 1, 31);
    if (!d) return std::nullopt;
    if (words.size() == 2) return month + ' ' + std::to_string(*d);
    const auto year = parse_year(affix::join(words, 2));
    if (!year) return std::nullopt;
    return month + ' ' + std::to_string(*d) + ' ' + year_text(*year);
}

std::optional<std::string> bare_year(std::string_view t, const Words& words) {
    // Both phrases are 12 characters long, which is also where parse_year cuts them off.
    const bool thousand = t.size() >= 12 && (t.starts_with("two thousand") || t.starts_with("one thousand"));
    const bool century_first = !words.empty() && lookup(kYearCenturies, words[0]).has_value();
    // Three words or more after a century word are enough to try a year, as in "nineteen eighty
    // four". Two words must also pass the stricter second-word list.
    const bool long_year = words.size() >= 3 && century_first;
    const bool pair = words.size() == 2 && century_first && contains(kBareYearSecondWords, words[1]);
    if (!thousand && !long_year && !pair) return std::nullopt;
    const auto year = parse_year(t);
    if (!year) return std::nullopt;
    return year_text(*year);
}

// Number and ordinal words, months, decades and the few words around them.
bool is_date_word(std::string_view word) {
    // The "a" of "a d" is not listed because it already passes as a number word.
    static constexpr std::array<std::string_view, 8> kJoiners = {"the", "of", "quarter", "b", "c", "bc", "d", "ad"};
    if (ordinal::is_number_word(word) || month_name(word) || contains(kJoiners, word)) return true;
    // A decade is read off the end of the text, so a century may be glued to it ("nineteennineties").
    for (const auto& d : kDecades) {
        if (!word.ends_with(d.word)) continue;
        const std::string_view before = word.substr(0, word.size() - d.word.size());
        return before.empty() || cardinal::is_number_word(before);
    }
    return false;
}

// A lone "-" passes this test, since its parts are empty; parse turns such spans down itself.
bool is_date_token(std::string_view token) { return cardinal::pieces_pass(token, is_date_word); }

constexpr TokenFilter kFilter{.all = is_date_token};

}  // namespace

bool month_name(std::string_view word) { return contains(kMonths, word); }

// Tries "two thousand" and "one thousand" first, then a century with its remainder, then a plain
// number. The first two are final once they match, even when the rest is no number.
std::optional<std::int64_t> parse_year(std::string_view s) {
    const Words words = text::split_white_space(s);
    if (words.empty()) return std::nullopt;
    if (s.size() >= 12 && s.starts_with("two thousand")) {
        // "and" has to go before the rest is read, because the cardinal reader refuses a text that
        // starts with it: "two thousand and five" becomes 2000 + 5.
        std::string_view rest = text::trim(s.substr(12));
        while (rest.starts_with("and ")) rest = text::trim(rest.substr(4));
        if (rest.empty()) return 2000;
        return base_plus(2000, rest);
    }
    if (s.size() >= 12 && s.starts_with("one thousand")) {
        const std::string_view rest = text::trim(s.substr(12));
        if (rest.empty()) return 1000;
        return base_plus(1000, rest);
    }
    if (words.size() >= 2) {
        if (const auto base = lookup(kYearCenturies, words[0])) {
            const std::string r = affix::join(words, 1);
            const std::string_view rv = r;
            // The spoken zero is dropped and the rest added to the century: "nineteen oh five"
            // gives 1900 + 5.
            if (rv.starts_with("oh ")) return base_plus(*base, rv.substr(3));
            if (rv.starts_with("o ")) return base_plus(*base, rv.substr(2));
            // A remainder outside 0 to 99 falls through to the plain reading. In "nineteen hundred
            // five" the remainder "hundred five" is 105, and the whole text then reads as 1905.
            if (const auto v = in_range(read(rv), 0, 99)) return *base + *v;
        }
    }
    // The lower limit keeps small numbers from being years, so that "may seven" is left for the
    // month-and-day form.
    return in_range(read(s), 100, 9999);
}

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kFilter)) return std::nullopt;
    const std::string_view o = text::trim(span.text());
    const std::string_view t = text::trim(span.lower());
    // Numbers either side of a dash are a score or a range ("eleven - one"),
    // never one year.
    if (t.find(" - ") != std::string_view::npos) return std::nullopt;

    if (auto written = quarter(t)) return written;
    if (auto written = era(t)) return written;
    if (auto written = decade(t)) return written;
    if (auto written = day_of_month(t, o)) return written;
    // The rest start with a month, a century or "one/two thousand"; most
    // spans do not, and need no splitting.
    const std::string_view first = text::first_word(t);
    if (!month_name(first) && !lookup(kYearCenturies, first) && !t.starts_with("two thousand") &&
        !t.starts_with("one thousand")) {
        return std::nullopt;
    }
    // Both lists come from the same span, one lowered and one as spoken, so the first word of each
    // is the same month.
    const Words words = text::split_white_space(t);
    const Words original = text::split_white_space(o);
    // The year is tried before the day. "june eleven twenty twelve" fails as a year, since "twenty
    // twelve" is no number up to 99, and then becomes "june 11 2012".
    if (auto written = month_and_year(words, original)) return written;
    if (auto written = month_and_day(words, original)) return written;
    // Comes last because it handles only texts that start with a century or a thousand, never with
    // a month.
    return bare_year(t, words);
}

// Shares the filter with parse, so a scan ends where parse would decline the longer spans anyway.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, kFilter);
}

}  // namespace textnorm::itn::en::date
