/*
 * Rewrites Japanese dates: weekday names become bracketed marks, ranges joined by から get a 〜, and
 * kanji numerals before 世紀, 年代, 年, 月 and 日 become plain digits. Each pass takes the whole output
 * of the one before, so order matters. Weekday names go first, so that their 月 or 日 is not read as
 * a date unit, and ranges go before the units, while both ends are still kanji. Numerals that do
 * not parse stay as written.
 */
#include "textnorm/itn/ja/date.h"

#include "numeral_run.h"

#include "textnorm/itn/ja/cardinal.h"

#include <array>
#include <string>

namespace textnorm::itn::ja::date {

namespace {

struct Weekday {
    std::string_view written;
    std::string_view mark;
};

// Table order decides between names that share a 日: 月曜日曜日 becomes (月)曜日, because 月曜日 is replaced
// before 日曜日 is searched for.
constexpr std::array<Weekday, 7> kWeekdays = {{
    {"月曜日", "(月)"},
    {"火曜日", "(火)"},
    {"水曜日", "(水)"},
    {"木曜日", "(木)"},
    {"金曜日", "(金)"},
    {"土曜日", "(土)"},
    {"日曜日", "(日)"},
}};

constexpr std::string_view kFrom = "から";
constexpr std::string_view kRangeSeparator = "〜";

// `from` must not be empty: the cursor would not advance and the loop would not end.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t cursor = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, cursor)) {
        out += text.substr(cursor, at - cursor);
        out += to;
        cursor = at + from.size();
    }
    out += text.substr(cursor);
    return out;
}

// A bare 年 is not accepted, so 二から三年 is not joined.
bool is_range_unit(std::string_view rest) {
    return rest.starts_with("日") || rest.starts_with("月") || rest.starts_with("年代");
}

// "A から B" before a day, month or decade unit becomes "A〜B"; the unit stays.
std::string join_ranges(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t cursor = 0;
    for (std::size_t at = text.find(kFrom); at != std::string_view::npos; at = text.find(kFrom, cursor)) {
        const std::size_t a_start = detail::run_start(text, cursor, at);
        const std::size_t b_start = at + kFrom.size();
        const std::size_t b_end = detail::run_end(text, b_start);
        if (a_start < at && b_start < b_end && is_range_unit(text.substr(b_end))) {
            // Both ends must parse before either is written, so 十から二〇日 keeps its から and its kanji.
            const auto a = cardinal::kanji_to_number(text.substr(a_start, at - a_start));
            const auto b = cardinal::kanji_to_number(text.substr(b_start, b_end - b_start));
            if (a && b) {
                out += text.substr(cursor, a_start - cursor);
                out += std::to_string(*a);
                out += kRangeSeparator;
                out += std::to_string(*b);
                cursor = b_end;
                continue;
            }
        }
        // Copy only through から, leaving the numerals after it free to start the next range:
        // 一から二から三日 gives 一から2〜3日.
        out += text.substr(cursor, b_start - cursor);
        cursor = b_start;
    }
    out += text.substr(cursor);
    return out;
}

// "年" of "年代" was handled by the decade step.
bool is_decade(std::string_view text, std::size_t at) {
    return text.substr(at + std::string_view("年").size()).starts_with("代");
}

// The "日" of a weekday mark made by the first step.
bool is_weekday_mark(std::string_view text, std::size_t at) {
    const std::string_view before = text.substr(0, at);
    return before.ends_with("(") || before.ends_with("（");
}

}  // namespace

std::string convert_before_suffix(std::string_view text, std::string_view suffix) {
    return detail::convert_before_marker(text, suffix);
}

std::string process(std::string_view text) {
    std::string current(text);
    for (const auto& weekday : kWeekdays) current = replace_all(current, weekday.written, weekday.mark);
    current = join_ranges(current);
    current = convert_before_suffix(current, "世紀");
    current = convert_before_suffix(current, "年代");
    current = detail::convert_before_marker(current, "年", is_decade);
    current = convert_before_suffix(current, "月");
    return detail::convert_before_marker(current, "日", is_weekday_mark);
}

}  // namespace textnorm::itn::ja::date
