/*
 * Reads a clock time written with a colon or with "baj" words as romanized Hindi. The colon form
 * is tried first and the word form only when it gives nothing; both end in hour_minute_words, so
 * "5:30" and "5 baj kar 30 minat" come out the same. That function does no range check, so both
 * forms must bound the hour to 23 and the minute to 59 before calling it.
 */
#include "textnorm/tn/hi/time.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/hi/number_words.h"
#include "textnorm/tn/integer_text.h"

namespace textnorm::tn::hi::time {

namespace {

std::optional<std::string> colon_form(std::string_view text) {
    const std::size_t colon = text.find(':');
    // Exactly one colon is accepted, so "5:30:10" is refused here.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    const auto hour = read_u32_digits(text::trim(text.substr(0, colon)));
    const auto minute = read_u32_digits(text::trim(text.substr(colon + 1)));
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return hour_minute_words(*hour, *minute);
}

std::optional<std::string> baj_form(std::string_view text) {
    const std::string lower = text::to_lower(text);
    const std::string_view view = lower;
    const std::size_t baj = view.find("baj");
    if (baj == std::string_view::npos) return std::nullopt;
    const auto hour = read_u32_digits(text::trim(view.substr(0, baj)));
    if (!hour || *hour > 23) return std::nullopt;
    const std::string_view rest = view.substr(baj);
    // Only these exact endings mean a full hour; "5 baje 30 minat" matches neither them nor "baj
    // kar" and is refused.
    if (rest == "baj" || rest == "baje") return hour_minute_words(*hour, 0);
    constexpr std::string_view kPast = "baj kar";
    if (!rest.starts_with(kPast)) return std::nullopt;
    std::string_view minute_text = text::trim(rest.substr(kPast.size()));
    minute_text = text::trim_end_matches(minute_text, "minat");
    // With "30 minat" the cut above leaves "30 ", and the outer trim removes that space before the
    // digits are read.
    minute_text = text::trim(text::trim_end_matches(minute_text, "minute"));
    if (minute_text.empty()) return hour_minute_words(*hour, 0);
    // A minute that cannot be said (60 or more, or not a number) leaves the
    // whole span unconverted rather than dropping it.
    const auto minute = read_u32_digits(minute_text);
    if (!minute || *minute > 59) return std::nullopt;
    return hour_minute_words(*hour, *minute);
}

}  // namespace

std::string hour_minute_words(std::uint32_t hour, std::uint32_t minute) {
    if (minute == 0) return number_to_words(hour) + " baje";
    return number_to_words(hour) + " baj kar " + number_to_words(minute) + " minat";
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    if (auto spoken = colon_form(text)) return spoken;
    return baj_form(text);
}

}  // namespace textnorm::tn::hi::time
