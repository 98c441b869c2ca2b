/*
 * Reads a ratio such as "16:9", one or two digits against a single digit, as two number words with
 * the given word between them.
 */
#include "textnorm/tn/ratio.h"

#include "textnorm/text_util.h"

namespace textnorm::tn {

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::string> read_ratio(std::string_view span, RatioNumberWords words, std::string_view between) {
    const std::string_view s = text::trim(span);
    const std::size_t colon = s.find(':');
    // Exactly one character may follow the colon, so "10:30" is refused.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || s.size() != colon + 2) return std::nullopt;
    const std::string_view left = s.substr(0, colon);
    // With two characters at most, front and back cover the whole left side; "0:5" passes, "05:1"
    // does not.
    if (!digit(left.front()) || !digit(left.back()) || (left.size() == 2 && left.front() == '0')) return std::nullopt;
    if (!digit(s.back())) return std::nullopt;
    const std::int64_t a = left.size() == 1 ? left[0] - '0' : (left[0] - '0') * 10 + (left[1] - '0');
    return words(a) + ' ' + std::string(between) + ' ' + words(s.back() - '0');
}

}  // namespace textnorm::tn
