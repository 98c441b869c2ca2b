/*
 * Says a percentage or a number with its unit in pinyin. A text ending in "%" is tried on its own
 * path; what that does not read goes to a shared reader, which gets the unit table and a callback
 * that joins the number's words to the unit's reading. On both paths the sign is cut off first and
 * comes back as "fu", the integer is read as a 64-bit value and fraction digits are spelled one by
 * one. A number that does not fit gives nullopt.
 */
#include "textnorm/tn/zh/measure.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/number_chars.h"
#include "textnorm/tn/unit_candidates.h"
#include "textnorm/tn/zh/number_words.h"

#include <iterator>

namespace textnorm::tn::zh::measure {

namespace {

// Each written form has a row of its own: "l" and "L", or "°C" as two characters and the
// one-character sign, share a reading.
constexpr UnitRow kUnits[] = {
    {"mm", {"haomi"}},
    {"cm", {"limi"}},
    {"m", {"mi"}},
    {"km", {"gongli"}},
    {"in", {"yingcun"}},
    {"ft", {"yingchi"}},
    {"mi", {"yingli"}},
    {"mg", {"haoke"}},
    {"g", {"ke"}},
    {"kg", {"gongjin"}},
    {"lb", {"bang"}},
    {"oz", {"angsi"}},
    {"t", {"dun"}},
    {"ml", {"haosheng"}},
    {"l", {"sheng"}},
    {"L", {"sheng"}},
    {"km/h", {"gongli mei xiaoshi"}},
    {"mph", {"yingli mei xiaoshi"}},
    {"m/s", {"mi mei miao"}},
    {"s", {"miao"}},
    {"sec", {"miao"}},
    {"min", {"fenzhong"}},
    {"h", {"xiaoshi"}},
    {"hr", {"xiaoshi"}},
    {"°C", {"sheshidu"}},
    {"°F", {"huashidu"}},
    {"\u2103", {"sheshidu"}},
    {"\u2109", {"huashidu"}},
    {"KB", {"qianzi jie"}},
    {"MB", {"zhaozi jie"}},
    {"GB", {"jizi jie"}},
    {"TB", {"taizi jie"}},
    {"Hz", {"hezi"}},
    {"kHz", {"qianhezi"}},
    {"MHz", {"zhaohezi"}},
    {"GHz", {"jihezi"}},
};
// A row added or removed must change this count too, or the build stops.
static_assert(std::size(kUnits) == 36);

}  // namespace

// A view over kUnits, which has static storage, so pointers to its rows stay good for the whole
// run.
const std::span<const UnitRow> UNITS{kUnits};

std::optional<UnitInfo> lookup_unit(std::string_view symbol) {
    return detail::lookup_unit(UNITS, symbol);
}

std::vector<const UnitRow*> unit_candidates(std::string_view span) {
    return detail::unit_candidates(UNITS, span);
}

}  // namespace textnorm::tn::zh::measure

namespace textnorm::tn::zh::measure {

namespace {

// "{} dian {}" with the integer words and the fraction digits one by one; an
// empty integer piece is zero.
std::optional<std::string> decimal_words(std::string_view number) {
    // Called only with a "." present, so dot is a real index. "1.2.3" has a second one and is
    // refused; ".5" leaves whole empty and counts as zero.
    const std::size_t dot = number.find('.');
    if (number.find('.', dot + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view whole = number.substr(0, dot);
    const std::string_view fraction = number.substr(dot + 1);
    std::int64_t value = 0;
    if (!whole.empty()) {
        const auto read = parse_i64(whole);
        if (!read) return std::nullopt;
        value = *read;
    }
    return number_to_words(value) + " dian " + spell_digits(fraction);
}

std::optional<std::string> percentage(std::string_view t) {
    if (!t.ends_with('%')) return std::nullopt;
    std::string_view n = text::trim(t.substr(0, t.size() - 1));
    if (n.empty()) return std::nullopt;
    const bool negative = n.front() == '-';
    if (negative) n = text::trim(n.substr(1));
    std::string number;
    if (n.find('.') != std::string_view::npos) {
        const std::size_t dot = n.find('.');
        const std::string_view whole = n.substr(0, dot);
        const std::string_view fraction = n.substr(dot + 1);
        if (!all_ascii_digits(whole) || !all_ascii_digits(fraction)) return std::nullopt;
        const auto value = parse_i64(whole);
        if (!value) return std::nullopt;
        number = number_to_words(*value) + " dian " + spell_digits(fraction);
    } else {
        if (!all_ascii_digits(n)) return std::nullopt;
        const auto value = parse_i64(n);
        if (!value) return std::nullopt;
        number = number_to_words(*value);
    }
    // "-3.5%" becomes "fu bai fen zhi san dian wu": the sign word goes before the fixed phrase,
    // the number after it.
    return (negative ? "fu bai fen zhi " : "bai fen zhi ") + number;
}

// Only "." is a decimal mark here, so a comma can only group thousands: every
// comma must be followed by exactly three digits ("1,000 km" is one thousand
// kilometres); it is dropped.
std::optional<std::string> without_thousands_commas(const std::string& number) {
    std::string kept;
    for (std::size_t i = 0; i < number.size(); ++i) {
        if (number[i] != ',') {
            kept += number[i];
            continue;
        }
        // The whole run after the comma is counted, so "1,0000" finds four digits and fails like
        // "1,00". The comma itself is never copied to kept.
        std::size_t digits = 0;
        while (i + 1 + digits < number.size() && number[i + 1 + digits] >= '0' && number[i + 1 + digits] <= '9') ++digits;
        if (i == 0 || digits != 3) return std::nullopt;
    }
    return kept;
}

// "-1,234.5" loses its sign, then its comma, and "1234.5" goes to decimal_words; without a point
// the digits are parsed whole. The grouping is checked before the commas go, as it cannot be seen
// afterwards.
std::optional<std::string> measure_number(std::string_view n) {
    const bool negative = !n.empty() && n.front() == '-';
    if (negative) n = text::trim(n.substr(1));
    if (!is_grouped_number(n)) return std::nullopt;
    const auto grouped = without_thousands_commas(keep_number_chars(n));
    if (!grouped) return std::nullopt;
    const std::string& c = *grouped;
    if (c.find('.') != std::string::npos) {
        auto words = decimal_words(c);
        if (!words) return std::nullopt;
        return negative ? "fu " + *words : *words;
    }
    const auto value = parse_i64(c);
    if (!value) return std::nullopt;
    return negative ? "fu " + number_to_words(*value) : number_to_words(*value);
}

// The number before the unit in words, then the unit's reading.
std::optional<std::string> speak_with_unit(std::string_view n, const UnitInfo& unit) {
    auto number = measure_number(n);
    if (!number) return std::nullopt;
    return *number + " " + std::string(unit.reading);
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    // "%" has no row in the unit table, so this call has to read it. A nullopt here still lets the
    // unit reader try the span.
    if (auto spoken = percentage(text::trim(span))) return spoken;
    return detail::speak_measure(UNITS, span, speak_with_unit);
}

}  // namespace textnorm::tn::zh::measure
