/*
 * Reads clock times, written with a colon or with 時 and 分, as Japanese words. parse trims the span
 * and tries the colon form first. Both forms accept hours 0 to 23 and minutes 0 to 59, then pass
 * the numbers to verbalize, which joins hour_words and minute_words.
 */
#include "textnorm/tn/ja/time.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/ja/number_words.h"

#include <array>

namespace textnorm::tn::ja::time {

namespace {

constexpr std::string_view kHourMark = "\u6642";    // 時
constexpr std::string_view kMinuteMark = "\u5206";  // 分

// Minutes 1..10; 1..9 are also the units of larger minutes.
constexpr std::array<std::string_view, 11> kMinutes{
    "",      "ippun",   "ni fun",  "sanpun",   "yonpun", "go fun",
    "roppun", "nana fun", "happun", "kyuu fun", "juppun",
};

std::string hour_words(std::uint32_t hour) {
    // Hours ending in 4, 7 or 9 below 20 have their own readings; the default would give "yon",
    // "nana" and "kyuu". Hours 20 to 23 are regular.
    switch (hour) {
        case 0: return "zero ji";
        case 4: return "yo ji";
        case 7: return "shichi ji";
        case 9: return "ku ji";
        case 14: return "juu yo ji";
        case 17: return "juu shichi ji";
        case 19: return "juu ku ji";
        default: return number_to_words(hour) + " ji";
    }
}

std::string minute_words(std::uint32_t minute) {
    if (minute <= 10) return std::string(kMinutes[minute]);
    // Full tens fuse the last "juu" with the counter: 30 gives 30 / 10 = 3, so "san juppun".
    if (minute % 10 == 0) return number_to_words(minute / 10) + " juppun";
    // Ten is "juu" without a leading "ichi": 11 is "juu ippun", while 45 is "yon juu go fun".
    const std::string tens = minute < 20 ? "juu" : number_to_words(minute / 10) + " juu";
    return tens + " " + std::string(kMinutes[minute % 10]);
}

// All ASCII digits and below the limit.
std::optional<std::uint32_t> read_below(std::string_view digits, std::uint32_t limit) {
    if (!all_ascii_digits(digits)) return std::nullopt;
    const auto value = parse_u32(digits);
    if (!value || *value >= limit) return std::nullopt;
    return value;
}

std::optional<std::string> clock_form(std::string_view t) {
    const std::size_t colon = t.find(':');
    // A second colon refuses the span, so "9:30:15" does not lose its seconds.
    if (colon == std::string_view::npos || t.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    // Each side is trimmed, so "9 : 30" is still a time.
    const auto hour = read_below(text::trim(t.substr(0, colon)), 24);
    const auto minute = read_below(text::trim(t.substr(colon + 1)), 60);
    if (!hour || !minute) return std::nullopt;
    return verbalize(*hour, *minute);
}

std::optional<std::string> kanji_form(std::string_view t) {
    const std::size_t mark = t.find(kHourMark);
    if (mark == std::string_view::npos) return std::nullopt;
    const auto hour = read_below(t.substr(0, mark), 24);
    if (!hour) return std::nullopt;

    const std::string_view rest = t.substr(mark + kHourMark.size());
    // Starts at zero so that an hour alone, such as 9時, is complete.
    std::optional<std::uint32_t> minute = 0;
    if (const std::size_t minute_mark = rest.find(kMinuteMark); minute_mark != std::string_view::npos) {
        // Text after 分 would be lost from the reading: not a time then.
        if (minute_mark + kMinuteMark.size() != rest.size()) return std::nullopt;
        if (minute_mark > 0) minute = read_below(rest.substr(0, minute_mark), 60);
    } else if (const std::string_view digits = text::trim(rest); !digits.empty()) {
        // 分 may be missing, and spaces are then dropped: "9時 30" is read.
        minute = read_below(digits, 60);
    }
    // Empty only when minute digits were present but refused.
    if (!minute) return std::nullopt;
    return verbalize(*hour, *minute);
}

}  // namespace

std::string verbalize(std::uint32_t hour, std::uint32_t minute) {
    std::string out = hour_words(hour);
    // Zero minutes are not spoken: "9:00" is just "ku ji".
    if (minute == 0) return out;
    return out + " " + minute_words(minute);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (auto spoken = clock_form(t)) return spoken;
    return kanji_form(t);
}

}  // namespace textnorm::tn::ja::time
