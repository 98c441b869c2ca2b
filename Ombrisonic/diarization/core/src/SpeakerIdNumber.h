#pragma once
// Speaker ids that read as numbers take part in the database's numbering.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace ombrisonic {

// The whole text is an optionally signed run of ASCII digits within int64.
inline std::optional<std::int64_t> speakerIdNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const bool plus = first != last && *first == '+';
    if (plus) ++first;
    const char* digits = !plus && first != last && *first == '-' ? first + 1 : first;
    if (digits == last || !std::all_of(digits, last, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace ombrisonic
