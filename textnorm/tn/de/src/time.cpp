#include "textnorm/tn/de/time.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"

namespace textnorm::tn::de::time {

namespace {

constexpr std::string_view kMarker = " uhr";

std::optional<std::uint32_t> read_field(std::string_view text, std::uint32_t max) {
    if (!all_ascii_digits(text)) return std::nullopt;
    const auto value = parse_u32(text);
    if (!value || *value > max) return std::nullopt;
    return value;
}

std::optional<std::string> clock_form(std::string_view t) {
    std::string_view c = t;
    if (c.size() >= kMarker.size() &&
        text::equals_ignore_ascii_case(c.substr(c.size() - kMarker.size()), kMarker)) {
        c.remove_suffix(kMarker.size());
    }
    const std::size_t colon = c.find(':');
    if (colon == std::string_view::npos || c.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    const auto hour = read_field(text::trim(c.substr(0, colon)), 23);
    const auto minute = read_field(text::trim(c.substr(colon + 1)), 59);
    if (!hour || !minute) return std::nullopt;
    return verbalize(*hour, *minute);
}

std::optional<std::string> word_form(std::string_view t) {
    const std::string lower = text::to_lower(t);
    const std::size_t at = lower.find(kMarker);
    if (at == std::string::npos) return std::nullopt;
    const auto hour = read_field(text::trim(std::string_view(lower).substr(0, at)), 23);
    if (!hour) return std::nullopt;
    const std::string_view minute_text = text::trim(std::string_view(lower).substr(at + kMarker.size()));
    std::uint32_t minute = 0;
    if (!minute_text.empty()) {
        const auto value = read_field(minute_text, 59);
        if (!value) return std::nullopt;
        minute = *value;
    }
    return verbalize(*hour, minute);
}

}  // namespace

std::string verbalize(std::uint32_t hour, std::uint32_t minute) {
    if (hour == 0 && minute == 0) return "Mitternacht";
    if (hour == 12 && minute == 0) return "Mittag";
    if (minute == 0) return number_to_words(hour) + " Uhr";
    return number_to_words(hour) + " Uhr " + number_to_words(minute);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (auto spoken = clock_form(t)) return spoken;
    return word_form(t);
}

}  // namespace textnorm::tn::de::time
