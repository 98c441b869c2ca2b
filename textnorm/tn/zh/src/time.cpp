/*
 * Reads clock times such as "14:30" or "3点15分" into pinyin. parse trims the span and tries the 时/点
 * marker form, then the colon form. Both check their numbers through clock_number, with hours up
 * to 23 and minutes up to 59, before hour_minute_words builds the phrase.
 */
#include "textnorm/tn/zh/time.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/zh/number_words.h"

namespace textnorm::tn::zh::time {

namespace {

constexpr std::string_view kHourShi = "\xe6\x97\xb6";     // 时
constexpr std::string_view kHourDian = "\xe7\x82\xb9";    // 点
constexpr std::string_view kMinuteFen = "\xe5\x88\x86";   // 分

// Digits only (no sign), as an unsigned 32-bit number no larger than `max`.
std::optional<std::uint32_t> clock_number(std::string_view digits, std::uint32_t max) {
    if (!all_ascii_digits(digits)) return std::nullopt;
    const auto value = parse_u32(digits);
    if (!value || *value > max) return std::nullopt;
    return value;
}

std::optional<std::string> marker_form(std::string_view t) {
    // 时 is looked for first and 点 serves as the fallback, each with its own byte length for the
    // cut below.
    std::size_t marker = t.find(kHourShi);
    std::size_t marker_length = kHourShi.size();
    if (marker == std::string_view::npos) {
        marker = t.find(kHourDian);
        marker_length = kHourDian.size();
    }
    if (marker == std::string_view::npos) return std::nullopt;
    // The hour is not trimmed here, unlike in colon_form, so a space between the hour and its
    // marker is refused.
    const auto hour = clock_number(t.substr(0, marker), 23);
    if (!hour) return std::nullopt;
    std::string_view rest = t.substr(marker + marker_length);
    while (rest.ends_with(kMinuteFen)) rest.remove_suffix(kMinuteFen.size());
    // Trimming after 分 is removed clears the inner space too: " 15 分" becomes "15".
    rest = text::trim(rest);
    std::uint32_t minute = 0;
    // Nothing after the marker means the full hour, so "3点" reads "san dian zheng".
    if (!rest.empty()) {
        const auto read = clock_number(rest, 59);
        if (!read) return std::nullopt;
        minute = *read;
    }
    return hour_minute_words(*hour, minute);
}

std::optional<std::string> colon_form(std::string_view t) {
    const std::size_t colon = t.find(':');
    // A second colon would bring in seconds, which have no reading here: "12:30:15" is refused.
    if (colon == std::string_view::npos || t.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    const auto hour = clock_number(text::trim(t.substr(0, colon)), 23);
    const auto minute = clock_number(text::trim(t.substr(colon + 1)), 59);
    if (!hour || !minute) return std::nullopt;
    return hour_minute_words(*hour, *minute);
}

}  // namespace

// Does no range check of its own. Minutes 1 to 9 get a "ling", so 9:05 is "jiu dian ling wu fen"
// and 2:10 is "er dian shi fen".
std::string hour_minute_words(std::uint32_t hour, std::uint32_t minute) {
    const std::string hour_words = number_to_words(hour);
    if (minute == 0) return hour_words + " dian zheng";
    if (minute < 10) return hour_words + " dian ling " + number_to_words(minute) + " fen";
    return hour_words + " dian " + number_to_words(minute) + " fen";
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (auto spoken = marker_form(t)) return spoken;
    // A span that failed on its marker cannot pass here, as the marker is not a digit.
    return colon_form(t);
}

}  // namespace textnorm::tn::zh::time
