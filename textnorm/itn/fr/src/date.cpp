/*
 * Finds a French month name in the text and reads the words before it as the day and those after
 * it as an optional year, both through cardinal::words_to_number. parse turns away spans without a
 * month, then tries main_reading and, if that fails, month_last_reading. reach uses the same month
 * test, so both depend on the one month list.
 */
#include "textnorm/itn/fr/date.h"

#include "fr_text.h"
#include "textnorm/itn/fr/cardinal.h"
#include "textnorm/text_util.h"

#include <array>

namespace textnorm::itn::fr::date {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {
    "janvier", "février", "mars",      "avril",   "mai",      "juin",
    "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// "premier" needs its own case because words_to_number knows no ordinals. An empty day gives
// nothing, so a text that begins with the month is no date.
std::optional<std::string> read_day(std::string_view input) {
    const std::string_view day = text::trim(input);
    if (day == "premier" || day == "première") return std::string("1\u1D49\u02B3");
    const auto value = cardinal::words_to_number(day);
    if (!value) return std::nullopt;
    return detail::to_decimal(*value);
}

std::optional<std::string> main_reading(std::string_view text) {
    // Months are tried in calendar order, not in the order of the text, and the first one found
    // decides: an unreadable day or year ends the search. "quatorze juillet mille sept cent
    // quatre-vingt-neuf" splits into 14 and 1000 + 700 + 89, giving "14 juillet 1789".
    for (const std::string_view month : kMonths) {
        const std::size_t at = text.find(month);
        if (at == std::string_view::npos) continue;
        const auto day = read_day(text.substr(0, at));
        if (!day) return std::nullopt;
        const std::string_view year_text = text::trim(text.substr(at + month.size()));
        if (year_text.empty()) return *day + " " + std::string(month);
        const auto year = cardinal::words_to_number(year_text);
        if (!year) return std::nullopt;
        return *day + " " + std::string(month) + " " + detail::to_decimal(*year);
    }
    return std::nullopt;
}

// A day followed by a month that ends the text and occurs once.
std::optional<std::string> month_last_reading(std::string_view text) {
    for (const std::string_view month : kMonths) {
        const std::size_t at = text.find(month);
        if (at == std::string_view::npos) continue;
        const bool once = text.find(month, at + month.size()) == std::string_view::npos;
        // A month that is repeated or has text after it is passed over here, where main_reading
        // would settle on it.
        if (!once || !text::trim(text.substr(at + month.size())).empty()) continue;
        const auto day = read_day(text.substr(0, at));
        if (!day) return std::nullopt;
        return *day + " " + std::string(month);
    }
    return std::nullopt;
}

// Both readings look for a month.
bool holds_fr_month(std::string_view token_lower) {
    static const PhraseWords words(std::vector<std::string_view>(kMonths.begin(), kMonths.end()));
    return words.held_by(token_lower);
}
constexpr TokenFilter kFrMonths{.any = holds_fr_month};

}  // namespace

std::optional<std::string> parse(const SpanText& span) {
    // Neither reading can succeed without a month, so such a span is dropped before the work of
    // lowering it.
    if (!span.passes(kFrMonths)) return std::nullopt;
    const std::string text = detail::lowered(span);
    if (auto written = main_reading(text)) return written;
    return month_last_reading(text);
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_fr_month);
}

}  // namespace textnorm::itn::fr::date
