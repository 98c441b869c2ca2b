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

}  // namespace

std::optional<std::string> read_year_range(std::string_view span, const YearRangeWords& words) {
    const std::string_view s = text::trim(span);
    if (s.size() < 9) return std::nullopt;
    const auto from = year_of(s.substr(0, 4));
    if (!from) return std::nullopt;
    for (const std::string_view dash : kYearRangeDashes) {
        if (s.substr(4, dash.size()) != dash) continue;
        const auto to = year_of(s.substr(4 + dash.size()));
        if (!to) return std::nullopt;
        std::string out = words.year(*from) + ' ' + std::string(words.between) + ' ' + words.year(*to);
        if (!words.after.empty()) out += ' ' + std::string(words.after);
        return out;
    }
    return std::nullopt;
}

}  // namespace textnorm::tn
