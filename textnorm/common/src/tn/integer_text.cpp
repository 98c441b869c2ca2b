/*
 * Converts ASCII digit strings to integers and returns nullopt for empty, malformed or overflowing
 * input. The parsers share magnitude, which reads an unsigned 64-bit value and reports the sign
 * apart; each caller then applies its own range. listed_places builds on them for comma lists,
 * while keep_ascii_digits filters its input and refuses nothing.
 */
#include "textnorm/tn/integer_text.h"

#include <charconv>
#include <limits>

namespace textnorm::tn {

namespace {

// Digits with an optional leading sign from `signs`; the sign is returned
// separately so the magnitude can be read unsigned.
std::optional<std::uint64_t> magnitude(std::string_view text, std::string_view signs, bool& negative) {
    negative = false;
    // One sign at most is removed, so "+-5" and a bare "-" both fail the digit test.
    if (!text.empty() && signs.find(text.front()) != std::string_view::npos) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!all_ascii_digits(text)) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Values above the unsigned 64-bit maximum are reported through error.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int64_t> parse_i64(std::string_view text) {
    bool negative = false;
    const auto value = magnitude(text, "+-", negative);
    if (!value) return std::nullopt;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // The negative side reaches one further: 9223372036854775808 passes here but is refused as
        // a positive value.
        if (*value > max + 1) return std::nullopt;
        // -(max + 1) is the smallest value; negate in unsigned arithmetic.
        return static_cast<std::int64_t>(~*value + 1);
    }
    if (*value > max) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    bool negative = false;
    // "-" is not among the signs, so "-5" fails the digit test and negative stays false.
    return magnitude(text, "+", negative);
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    const auto value = parse_u64(text);
    if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// Stricter than parse_u32, which also takes "+5".
std::optional<std::uint32_t> read_u32_digits(std::string_view text) {
    if (!all_ascii_digits(text)) return std::nullopt;
    return parse_u32(text);
}

bool all_ascii_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Needs at least one comma and keeps order and duplicates. Pieces run from 1 to 99 without a
// leading zero: "1,3,12" passes, "1,03" does not.
std::optional<std::vector<std::int64_t>> listed_places(std::string_view digits) {
    if (digits.find(',') == std::string_view::npos) return std::nullopt;
    std::vector<std::int64_t> places;
    // The loop includes start == size so that a trailing comma yields an empty piece and is
    // refused.
    for (std::size_t start = 0; start <= digits.size();) {
        std::size_t end = digits.find(',', start);
        if (end == std::string_view::npos) end = digits.size();
        const std::string_view piece = digits.substr(start, end - start);
        if (piece.empty() || piece.size() > 2 || piece.front() == '0' || !all_ascii_digits(piece)) return std::nullopt;
        const auto value = parse_i64(piece);
        if (!value) return std::nullopt;
        places.push_back(*value);
        start = end + 1;
    }
    return places;
}

}  // namespace textnorm::tn

namespace textnorm {

// Signs are dropped as well, so a caller that needs one must look for it first.
std::string keep_ascii_digits(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c >= '0' && c <= '9') out += c;
    }
    return out;
}

}  // namespace textnorm
