/*
 * Rewrites spoken Spanish dates: centuries to roman numerals, years before Christ, and days with a
 * month, with or without a year. parse first drops spans without a typical date word, then
 * lower-cases the text and tries four readers in turn, the first result winning. The readers cut
 * the text at fixed phrases and leave the numbers to the cardinal converter, directly or through
 * parse_day. reach uses the same word test as parse, so a new kind of date needs its key word
 * added there as well.
 */
#include "textnorm/itn/es/date.h"

#include "span_text.h"

#include "textnorm/text_util.h"

#include <algorithm>
#include <array>

namespace textnorm::itn::es::date {

namespace {

using cardinal::Int128;
using textnorm::text::trim;

// Lower-case roman numeral of 1 to 3999.
std::string roman_lower(Int128 value) {
    struct Step {
        int value;
        std::string_view letters;
    };
    static constexpr std::array<Step, 13> kSteps = {{
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"},
    }};
    std::string out;
    auto rest = static_cast<int>(value);
    // Greedy from the largest step down, so the order of the rows matters: 19 gives "x" and then
    // "ix". With "v" placed before "ix", 9 would come out as "viv".
    for (const auto& step : kSteps) {
        while (rest >= step.value) {
            out += step.letters;
            rest -= step.value;
        }
    }
    return out;
}

constexpr std::array<std::string_view, 7> kWeekdays = {"lunes",   "martes", "miércoles", "jueves",
                                                       "viernes", "sábado", "domingo"};

std::optional<std::string> century(std::string_view t) {
    if (!t.starts_with("siglo ")) return std::nullopt;
    const auto value = cardinal::words_to_number(t.substr(6));
    // The bounds keep the value within what roman_lower can write and make its narrowing to int
    // lossless. "siglo veintiuno" gives 21 and so "siglo xxi".
    if (!value || *value < 1 || *value > 3999) return std::nullopt;
    return "siglo " + roman_lower(*value);
}

std::optional<std::string> before_christ(std::string_view t) {
    const auto front = detail::strip_suffix(t, " antes de cristo");
    if (!front) return std::nullopt;
    const auto year = cardinal::words_to_number(trim(*front));
    if (!year) return std::nullopt;
    return detail::to_decimal(*year) + " a. c.";
}

std::optional<std::string> day_month_year(std::string_view t) {
    for (const auto month : MONTHS()) {
        if (t.find(month) == std::string_view::npos) continue;  // nor the needle holding it
        // The " de " on both sides makes the month a whole word between day and year. "cinco de
        // mayo de mil novecientos noventa" splits into "cinco" and "mil novecientos noventa",
        // giving "5 de mayo de 1990".
        const auto parts = detail::split_first(t, " de " + std::string(month) + " de ");
        if (!parts) continue;
        const auto day = parse_day(parts->before);
        const auto year = cardinal::words_to_number(parts->after);
        // Once a month has split the text, a day or year that is no number ends the search; later
        // months are not tried.
        if (!day || !year) return std::nullopt;
        return detail::to_decimal(*day) + " de " + std::string(month) + " de " +
               detail::to_decimal(*year);
    }
    return std::nullopt;
}

std::optional<std::string> day_month(std::string_view t) {
    for (const auto month : MONTHS()) {
        if (!t.ends_with(month)) continue;  // nor with " de " + month
        const auto front = detail::strip_suffix(t, " de " + std::string(month));
        if (!front) continue;
        std::string_view day_text = trim(*front);
        std::string_view prefix;
        // One prefix is taken off and kept for the output, either "el" or a weekday: "lunes cinco
        // de mayo" gives "lunes 5 de mayo". It has to go before parse_day, which would refuse it.
        if (day_text.size() >= 3 && day_text.starts_with("el ")) {
            prefix = "el";
            day_text = trim(day_text.substr(3));
        } else if (day_text.size() >= 5) {
            const auto weekday = std::find_if(kWeekdays.begin(), kWeekdays.end(),
                                              [&](std::string_view w) { return day_text.starts_with(w); });
            if (weekday != kWeekdays.end()) {
                prefix = *weekday;
                day_text = trim(day_text.substr(weekday->size()));
            }
        }
        const auto day = parse_day(day_text);
        // Also declines a prefix with no day after it: "lunes de mayo" leaves an empty text, which
        // words_to_number refuses.
        if (!day) return std::nullopt;
        std::string out;
        if (!prefix.empty()) out = std::string(prefix) + " ";
        return out + detail::to_decimal(*day) + " de " + std::string(month);
    }
    return std::nullopt;
}

}  // namespace

const std::vector<std::string_view>& MONTHS() {
    static const std::vector<std::string_view> list = {
        "enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
        "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
    return list;
}

std::optional<Int128> parse_day(std::string_view text) {
    const std::string_view trimmed = trim(text);
    // "primer" and "primero" are in no cardinal table, so they must be matched before
    // words_to_number sees them.
    static constexpr std::array<std::string_view, 5> kOne = {"un", "uno", "una", "primer", "primero"};
    if (std::find(kOne.begin(), kOne.end(), trimmed) != kOne.end()) return Int128{1};
    return cardinal::words_to_number(trimmed);
}

namespace {

// A century starts with "siglo", a year before Christ ends with "cristo", the
// other readings hold a month.
bool holds_es_date_word(std::string_view token_lower) {
    static const PhraseWords words = [] {
        // Needs one word from each reader in parse. A reader whose key word is missing here would
        // not be reached, because parse drops the span first.
        std::vector<std::string_view> phrases = {"siglo", "cristo"};
        phrases.insert(phrases.end(), MONTHS().begin(), MONTHS().end());
        return PhraseWords(phrases);
    }();
    return words.held_by(token_lower);
}
constexpr TokenFilter kEsDateWords{.any = holds_es_date_word};

}  // namespace

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kEsDateWords)) return std::nullopt;
    const std::string lowered = detail::lowered(span);
    // A view into `lowered`, which must outlive the reader calls; the readers return strings of
    // their own.
    const std::string_view t = lowered;
    if (auto out = century(t)) return out;
    if (auto out = before_christ(t)) return out;
    if (auto out = day_month_year(t)) return out;
    return day_month(t);
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_es_date_word);
}

}  // namespace textnorm::itn::es::date
