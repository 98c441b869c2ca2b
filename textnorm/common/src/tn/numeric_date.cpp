/*
 * Splits a numeric date into three numbers, using the separator found beforehand. Which field is
 * the day, and whether it is in range, is left open.
 */
#include "textnorm/tn/numeric_date.h"

#include "textnorm/tn/integer_text.h"

#include <algorithm>

namespace textnorm::tn {

char numeric_date_separator(std::string_view text) {
    if (text.find('/') != std::string_view::npos) return '/';
    // Exactly two hyphens are needed, so "2020-2021" is no date. Slashes are not counted here;
    // read_date_fields checks the number of fields.
    if (std::count(text.begin(), text.end(), '-') == 2) return '-';
    return 0;
}

std::optional<std::array<std::uint32_t, 3>> read_date_fields(std::string_view text, char separator) {
    std::array<std::uint32_t, 3> values{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        const std::string_view field =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Testing count first keeps a fourth field from being written past the array; "1//2" fails
        // on its empty field.
        if (count == values.size() || !all_ascii_digits(field)) return std::nullopt;
        const auto value = parse_u32(field);
        if (!value) return std::nullopt;
        values[count++] = *value;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (count != values.size()) return std::nullopt;
    return values;
}

}  // namespace textnorm::tn
