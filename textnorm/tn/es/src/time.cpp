/*
 * Reads an hour and minute split by a colon, and speaks them on the 24-hour clock. parse validates
 * both fields through read_field before hour_minute_words chooses the wording.
 */
#include "textnorm/tn/es/time.h"

#include "textnorm/tn/es/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"

namespace textnorm::tn::es::time {

namespace {

std::optional<std::uint32_t> read_field(std::string_view text, std::uint32_t max) {
    if (!all_ascii_digits(text)) return std::nullopt;
    const auto value = parse_u32(text);
    if (!value || *value > max) return std::nullopt;
    return value;
}

}  // namespace

// 0:00 and 12:00 have names of their own, so they are tested before the general full hour: 14:00
// gives "catorce en punto", and 9:05 gives "nueve cinco".
std::string hour_minute_words(std::uint32_t hour, std::uint32_t minute) {
    if (hour == 0 && minute == 0) return "medianoche";
    if (hour == 12 && minute == 0) return "mediodía";
    if (minute == 0) return number_to_words(hour) + " en punto";
    return number_to_words(hour) + " " + number_to_words(minute);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    const std::size_t colon = t.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto hour = read_field(text::trim(t.substr(0, colon)), 23);
    // Only the first colon splits, so "10:20:30" leaves "20:30" as the minute and is refused for
    // its non-digit.
    const auto minute = read_field(text::trim(t.substr(colon + 1)), 59);
    if (!hour || !minute) return std::nullopt;
    return hour_minute_words(*hour, *minute);
}

}  // namespace textnorm::tn::es::time
