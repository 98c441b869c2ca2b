/*
 * Reads clock times written with "h" or with a colon. parse tries h_form first and falls back to
 * colon_form, and both check the ranges before hour_minute_words puts the time into words.
 */
#include "textnorm/tn/fr/time.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/fr/number_words.h"
#include "textnorm/tn/integer_text.h"

namespace textnorm::tn::fr::time {

namespace {

std::optional<std::string> h_form(std::string_view text) {
    const std::string lower = text::to_lower(text);
    const std::size_t h = lower.find('h');
    if (h == std::string::npos) return std::nullopt;
    // The hour is not trimmed, so "14 h 30" is refused, while blanks after the "h" are dropped.
    const auto hour = read_u32_digits(std::string_view(lower).substr(0, h));
    if (!hour || *hour >= 24) return std::nullopt;
    const std::string_view rest = text::trim(std::string_view(lower).substr(h + 1));
    std::uint32_t minute = 0;
    // Nothing after the "h" means the full hour, so minute stays 0.
    if (!rest.empty()) {
        const auto value = read_u32_digits(rest);
        if (!value || *value > 59) return std::nullopt;
        minute = *value;
    }
    return hour_minute_words(*hour, minute);
}

std::optional<std::string> colon_form(std::string_view text) {
    const std::size_t colon = text.find(':');
    // Exactly one colon is allowed, which keeps out times with seconds such as "14:30:00".
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    const auto hour = read_u32_digits(text::trim(text.substr(0, colon)));
    const auto minute = read_u32_digits(text::trim(text.substr(colon + 1)));
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return hour_minute_words(*hour, *minute);
}

}  // namespace

// Zero minutes go unspoken: 12 and 0 give "midi", 12 and 15 "midi quinze". The ranges are not
// checked here, so callers do that first.
std::string hour_minute_words(std::uint32_t hour, std::uint32_t minute) {
    std::string out;
    if (hour == 12) {
        out = "midi";
    } else if (hour == 0) {
        out = "minuit";
    } else {
        out = number_to_words(hour) + " heures";
    }
    if (minute != 0) out += " " + number_to_words(minute);
    return out;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = text::trim(span);
    if (auto spoken = h_form(text)) return spoken;
    return colon_form(text);
}

}  // namespace textnorm::tn::fr::time
