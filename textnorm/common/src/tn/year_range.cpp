/*
 * Speaks two years or two small numbers joined by a dash, or declines with nullopt. The span is
 * trimmed and cut at the dash, strict digit helpers parse each side, and the caller's
 * YearRangeWords supplies all wording. A left side that parses as a year settles the case; only
 * otherwise are both sides tried as counts.
 */
#include "textnorm/tn/year_range.h"

#include "textnorm/text_util.h"

namespace textnorm::tn {

namespace {

std::optional<std::uint32_t> year_of(std::string_view text) {
    if (text.size() != 4) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < kFirstRangeYear || value > kLastRangeYear) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> digits_value(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// One to three digits without a leading zero, or "0".
std::optional<std::uint32_t> count_of(std::string_view text) {
    // Empty text passes this test and is refused by digits_value; "07" is refused here.
    if (text.size() > 3 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    return digits_value(text);
}

std::string joined(const YearRangeWords& words, const std::string& from, const std::string& to) {
    std::string out = from + ' ' + std::string(words.between) + ' ' + to;
    if (!words.after.empty()) out += ' ' + std::string(words.after);
    return out;
}

}  // namespace

std::optional<std::string> read_year_range(std::string_view span, const YearRangeWords& words) {
    const std::string_view s = text::trim(span);
    for (const std::string_view dash : kYearRangeDashes) {
        // The first dash of the table found in the span decides, since every path below returns.
        // Spaces around the dash stay in the sides and make the digit checks fail.
        const std::size_t at = s.find(dash);
        if (at == std::string_view::npos) continue;
        const std::string_view left = s.substr(0, at);
        const std::string_view right = s.substr(at + dash.size());
        if (const auto from = year_of(left)) {
            if (const auto to = year_of(right)) return joined(words, words.year(*from), words.year(*to));
            const auto last_two = right.size() == 2 ? digits_value(right) : std::nullopt;
            // The short end must lie later in the same century: "1981-89" passes as 89 > 81,
            // "1981-79" is declined.
            if (last_two && *last_two > *from % 100) return joined(words, words.year(*from), words.short_year(*last_two));
            return std::nullopt;
        }
        const auto low = count_of(left);
        const auto high = count_of(right);
        if (low && high && *low < *high) return joined(words, words.number(*low), words.number(*high));
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace textnorm::tn
