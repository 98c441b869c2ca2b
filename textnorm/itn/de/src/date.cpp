/*
 * Reads spoken German dates, trying the fullest form first: day, month and year, then day and
 * month, then month and year, then a number before a decade word, and last a bare year. Each month
 * stage returns nothing when its form does not fit, which lets parse go on to the next one. Days
 * are ordinals whose ending is cut off before the cardinal reader sees the stem, and years may
 * also be spoken as two halves. All of it works on views into the lower-cased copy that parse
 * holds.
 */
#include "textnorm/itn/de/date.h"

#include "de_text.h"

#include <array>
#include <utility>

namespace textnorm::itn::de::date {

namespace {

using Month = std::pair<std::string_view, std::string_view>;

// The stages search in table order and settle on the first name that fits, not on the one that
// comes first in the text.
constexpr std::array<Month, 12> kMonths = {{
    {"januar", "Jan."},   {"februar", "Feb."},   {"märz", "Mär."},     {"april", "Apr."},
    {"mai", "Mai"},       {"juni", "Jun."},      {"juli", "Jul."},     {"august", "Aug."},
    {"september", "Sep."}, {"oktober", "Okt."},  {"november", "Nov."}, {"dezember", "Dez."}}};

// Every entry ends in "er" and is longer than eight bytes; parse tests for both before it
// searches, so a new entry must keep to that.
constexpr std::array<std::string_view, 8> kDecades = {"achtziger", "siebziger", "sechziger",
                                                      "fünfziger", "vierziger", "dreißiger",
                                                      "zwanziger", "neunziger"};

// Stems that are no number words once the ending is gone: "erster" leaves "er", "dritter" leaves
// "drit", "achter" leaves "ach" and "siebter" leaves "sieb".
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kStemCorrections = {{
    {"er", "eins"}, {"ers", "eins"}, {"ach", "acht"}, {"drit", "drei"}, {"sieb", "sieben"}}};

constexpr std::array<std::string_view, 4> kLongEndings = {"ster", "sten", "stem", "stes"};
constexpr std::array<std::string_view, 5> kShortEndings = {"ste", "ter", "ten", "tem", "tes"};

template <std::size_t N>
bool ends_with_any(std::string_view text, const std::array<std::string_view, N>& endings) {
    for (const auto ending : endings) {
        if (text.ends_with(ending)) return true;
    }
    return false;
}

// Both bounds are included, and a missing value is out of range, so callers need no check of their
// own before it.
bool in_range(const std::optional<Int128>& value, Int128 low, Int128 high) {
    return value && *value >= low && *value <= high;
}

// parse_day accepts an ordinal of any size; the limit to 1 to 31 is set here.
std::optional<Int128> valid_day(std::string_view text) {
    const auto day = parse_day(text);
    if (!in_range(day, 1, 31)) return std::nullopt;
    return day;
}

// Stage 1: "erster januar zweitausend" -> "1. Jan. 2000".
std::optional<std::string> day_month_year(std::string_view t) {
    for (const auto& [spoken, written] : kMonths) {
        const std::size_t at = t.find(spoken);
        if (at == std::string_view::npos) continue;
        const auto day = valid_day(detail::trim(t.substr(0, at)));
        const std::string_view after = detail::trim(t.substr(at + spoken.size()));
        // With no text after the month this stage stops, and parse hands "vierundzwanzigster
        // dezember" on to day_month.
        if (!day || after.empty()) return std::nullopt;
        const auto year = parse_year(after);
        if (!year) return std::nullopt;
        return detail::to_decimal(*day) + ". " + std::string(written) + " " + detail::to_decimal(*year);
    }
    return std::nullopt;
}

// Stage 2: "vierundzwanzigster dezember" -> "24. Dez.".
std::optional<std::string> day_month(std::string_view t) {
    for (const auto& [spoken, written] : kMonths) {
        if (!t.ends_with(spoken)) continue;
        const auto day = valid_day(detail::before_suffix(t, spoken));
        if (!day) return std::nullopt;
        return detail::to_decimal(*day) + ". " + std::string(written);
    }
    return std::nullopt;
}

// Stage 3: "januar zweitausend" -> "Jan. 2000".
std::optional<std::string> month_year(std::string_view t) {
    for (const auto& [spoken, written] : kMonths) {
        if (!t.starts_with(spoken)) continue;
        const std::string_view after = detail::trim(t.substr(spoken.size()));
        if (after.empty()) continue;
        // The month and the year must be separate words: a single run-together word is refused
        // here.
        if (t.find(' ') == std::string_view::npos) return std::nullopt;
        const auto year = parse_year(after);
        if (!year) return std::nullopt;
        return std::string(written) + " " + detail::to_decimal(*year);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Int128> parse_day(std::string_view text) {
    std::string_view stem = text;
    // The four-byte endings go first because "zwanzigster" also ends in "ter"; cutting only that
    // would leave "zwanzigs", which is no number.
    if (stem.size() >= 4 && ends_with_any(stem, kLongEndings)) {
        stem.remove_suffix(4);
    } else if (stem.size() >= 3 && ends_with_any(stem, kShortEndings)) {
        stem.remove_suffix(3);
    } else if (stem.size() >= 2 && stem.ends_with("te")) {
        stem.remove_suffix(2);
    } else {
        // A text without an ordinal ending is no day, so a plain "zwanzig" before a month is
        // refused.
        return std::nullopt;
    }
    for (const auto& [from, to] : kStemCorrections) {
        if (stem == from) {
            stem = to;
            break;
        }
    }
    return cardinal::words_to_number(stem);
}

// "neunzehnhundertachtzig" is already 1980 as a whole number. "neunzehn fünfundachtzig" adds up to
// only 104, so its two words are read apart as 19 and 85 and joined as 19 * 100 + 85 = 1985.
std::optional<Int128> parse_year(std::string_view text) {
    const auto whole = cardinal::words_to_number(text);
    if (in_range(whole, 1000, 9999)) return whole;

    // Declared outside the branch because `parts` holds views into it and is used after the branch
    // ends.
    std::string split;  // only a single word is split
    auto parts = detail::words(text);
    if (parts.size() == 1) {
        split = cardinal::split_compounds(text);
        parts = detail::words(split);
    } else if (parts.size() != 2) {
        return std::nullopt;
    }
    if (parts.size() != 2) return std::nullopt;
    const auto hundreds = cardinal::words_to_number(parts[0]);
    const auto rest = cardinal::words_to_number(parts[1]);
    // The first half starts at 10, so the joined year has four digits, as the whole-number reading
    // above also demands.
    if (!in_range(hundreds, 10, 99) || !in_range(rest, 0, 99)) return std::nullopt;
    return *hundreds * 100 + *rest;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string lowered = detail::lowered(span);
    const std::string_view t = lowered;
    if (auto result = day_month_year(t)) return result;
    if (auto result = day_month(t)) return result;
    if (auto result = month_year(t)) return result;

    if (t.ends_with("er") && t.size() > 8) {
        for (const auto decade : kDecades) {
            if (!t.ends_with(decade)) continue;
            const std::string_view number = detail::before_suffix(t, decade);
            // A decade word with nothing before it ends the search here; it is not tried as a
            // year.
            if (number.empty()) return std::nullopt;
            const auto value = cardinal::words_to_number(number);
            if (!value) return std::nullopt;
            // Only the number in front turns into digits: "neunzehnhundert achtziger" gives "1900
            // achtziger".
            return detail::to_decimal(*value) + " " + std::string(decade);
        }
    }
    // Comes last because any number from 1000 to 9999 passes as a year, even one spoken without a
    // month.
    if (const auto year = parse_year(t)) return detail::to_decimal(*year);
    return std::nullopt;
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, nullptr);
}

}  // namespace textnorm::itn::de::date
