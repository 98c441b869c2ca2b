#include "textnorm/itn/zh/time.h"

#include "numerals.h"
#include "zh_text.h"

#include <fmt/format.h>

#include <optional>

namespace textnorm::itn::zh::time {

namespace {

struct Replacement {
    std::string text;
    std::size_t end;  // first character after what was consumed
};

std::optional<std::uint64_t> run_value(const detail::Chars& chars, std::size_t first,
                                       std::size_t last) {
    if (first >= last) return std::nullopt;
    return detail::read_numeral(chars.view(first, last));
}

bool char_is(const detail::Chars& chars, std::size_t i, char32_t cp) {
    return i < chars.size() && chars[i] == cp;
}

// "{N}分钟" / "{N}秒钟" for the run [run, at) before the unit at `at`.
std::optional<Replacement> duration(const detail::Chars& chars, std::size_t run, std::size_t at) {
    const char32_t unit = chars[at];
    if ((unit != U'分' && unit != U'秒') || !char_is(chars, at + 1, U'钟')) return std::nullopt;
    const auto value = run_value(chars, run, at);
    if (!value) return std::nullopt;
    return Replacement{fmt::format("{}{}", *value, unit == U'分' ? "分钟" : "秒钟"), at + 2};
}

// Minutes after the point, optionally followed by seconds.
std::optional<Replacement> clock(const detail::Chars& chars, std::uint64_t hour,
                                 std::size_t minutes, std::size_t minutes_end) {
    if (!char_is(chars, minutes_end, U'分')) return std::nullopt;
    const auto minute = run_value(chars, minutes, minutes_end);
    if (!minute) return std::nullopt;
    const std::size_t seconds = minutes_end + 1;
    const std::size_t seconds_end = detail::numeral_run_end(chars, seconds);
    if (char_is(chars, seconds_end, U'秒')) {
        if (const auto second = run_value(chars, seconds, seconds_end)) {
            return Replacement{fmt::format("{:02}:{:02}:{:02}", hour, *minute, *second),
                               seconds_end + 1};
        }
    }
    return Replacement{fmt::format("{:02}:{:02}", hour, *minute), seconds};
}

// Point rule: the hour run is [run, at), the point character at `at`.
// `skip_to` is set when the point and its digits are left for the decimal
// rewriter and must not be read again as a duration.
std::optional<Replacement> hour_at_point(const detail::Chars& chars, std::size_t run,
                                         std::size_t at, std::size_t& skip_to) {
    const auto hour = run_value(chars, run, at);
    if (!hour) return std::nullopt;
    const std::size_t next = at + 1;
    if (next == chars.size()) return Replacement{fmt::format("{}点", *hour), next};
    if (chars[next] == U'半') return Replacement{fmt::format("{}点半", *hour), next + 1};

    // "三点五分钟" is three and a half minutes, not a clock time: digits
    // after the point followed by a duration unit stay for the decimal rewriter.
    std::size_t digits_end = next;
    while (digits_end < chars.size() && detail::digit_value(chars[digits_end])) ++digits_end;
    if (digits_end > next && (char_is(chars, digits_end, U'分') || char_is(chars, digits_end, U'秒')) &&
        char_is(chars, digits_end + 1, U'钟')) {
        skip_to = digits_end;
        return std::nullopt;
    }

    const std::size_t run_end = detail::numeral_run_end(chars, next);
    if (run_end > next) {
        if (auto time = clock(chars, *hour, next, run_end)) return time;
        if (char_is(chars, run_end, U'刻')) {
            if (const auto quarters = run_value(chars, next, run_end)) {
                return Replacement{fmt::format("{}点{}刻", *hour, *quarters), run_end + 1};
            }
        }
    }
    if (chars[next] == detail::kLing && next + 1 < chars.size()) {
        // A doubled leading zero of the minutes: "三点零零五分".
        const std::size_t after_ling = next + 1;
        const std::size_t end = detail::numeral_run_end(chars, after_ling);
        if (end > after_ling && char_is(chars, end, U'分')) {
            if (const auto minute = run_value(chars, after_ling, end)) {
                return Replacement{fmt::format("{:02}:{:02}", *hour, *minute), end + 1};
            }
        }
    }
    if (detail::digit_value(chars[next])) return std::nullopt;
    return Replacement{fmt::format("{}点", *hour), next};
}

}  // namespace

std::string process(std::string_view text) {
    const detail::Chars chars = detail::decode(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t run = 0;  // start of the numeral run ending at the current character
    std::size_t i = 0;
    while (i < chars.size()) {
        if (detail::is_numeral(chars[i])) {
            ++i;
            continue;
        }
        std::size_t skip_to = 0;
        std::optional<Replacement> replacement = duration(chars, run, i);
        if (!replacement && detail::is_point(chars[i])) {
            replacement = hour_at_point(chars, run, i, skip_to);
        }
        if (replacement) {
            out.append(chars.bytes(text, copied, run));
            out.append(replacement->text);
            copied = replacement->end;
            i = replacement->end;
        } else {
            i = skip_to > i ? skip_to : i + 1;
        }
        run = i;
    }
    out.append(chars.bytes(text, copied, chars.size()));
    return out;
}

}  // namespace textnorm::itn::zh::time
