/*
 * Speaks whole numbers, either as number words or digit by digit. The span loses its minus sign,
 * then its form decides the path: space groups and comma groups are checked and joined, while
 * plain digits go straight on. Ungrouped positive codes and long strings are spelled out; the rest
 * passes through a 128-bit value, and one that does not fit gives nothing.
 */
#include "textnorm/tn/en/cardinal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/telephone_groups.h"

namespace textnorm::tn::en::cardinal {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// 1 to 3 digits, then one or more groups of "," and exactly 3 digits.
bool well_grouped(std::string_view body) {
    // Without a comma find returns npos, which is above 3 and so refused. The characters before
    // the first comma are not checked here, so the caller must first make sure that body holds
    // nothing but digits and commas.
    const std::size_t first = body.find(',');
    if (first == 0 || first > 3) return false;
    std::size_t i = first;
    while (i < body.size()) {
        if (body[i] != ',' || i + 4 > body.size()) return false;
        for (std::size_t k = 1; k <= 3; ++k) {
            if (!is_digit(body[i + k])) return false;
        }
        i += 4;
    }
    return true;
}

// Digits as an unsigned 128-bit value, or nothing when it does not fit.
std::optional<Uint128> read_u128(std::string_view digits) {
    constexpr Uint128 max = ~Uint128{0};
    Uint128 value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<unsigned>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently. With max ending
        // in 455, a value ending in 145 may still take the digit 5 but not 6.
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view trimmed = text::trim(span);
    if (trimmed.empty()) return std::nullopt;
    const bool negative = trimmed.front() == '-';
    const std::string_view body = negative ? trimmed.substr(1) : trimmed;
    // Thousands grouped by spaces ("1 234 567") read as commas would.
    if (body.find(' ') != std::string_view::npos) {
        if (!tn::telephone::is_thousands_grouped(body)) return std::nullopt;
        std::string digits;
        for (const char c : body) {
            if (c != ' ') digits += c;
        }
        const std::optional<Uint128> value = read_u128(digits);
        if (!value) return std::nullopt;
        std::string words = number_to_words_and(*value);
        return negative ? "minus " + words : words;
    }
    bool has_digit = false;
    bool has_comma = false;
    for (const char c : body) {
        if (is_digit(c)) {
            has_digit = true;
        } else if (c == ',') {
            has_comma = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses a lone "-" and a span of commas alone.
    if (!has_digit) return std::nullopt;
    std::string digits;
    if (has_comma) {
        if (!well_grouped(body)) return std::nullopt;
        for (const char c : body) {
            if (c != ',') digits += c;
        }
    } else {
        // "12345" and "007" are spelled out, but "12,345" and "-12345" are read as numbers, and so
        // is a single "0".
        digits = body;
        // Codes and long digit strings are read digit by digit.
        if (!negative && digits.size() >= 2 && (digits.front() == '0' || digits.size() >= 5)) {
            return spell_digits(digits);
        }
    }
    const std::optional<Uint128> value = read_u128(digits);
    if (!value) return std::nullopt;
    std::string words = number_to_words_and(*value);
    return negative ? "minus " + words : words;
}

}  // namespace textnorm::tn::en::cardinal
