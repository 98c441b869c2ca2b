/*
 * Reads written amounts, deciding from the number and place of commas and dots which mark sets off
 * the decimals and which only groups thousands. split_amount weighs both marks alike, while
 * read_scaled_number and read_whole_and_cents both take their mark from comma_first_decimal_mark.
 * Text that does not fit, or a value parse_i64 turns down, gives an empty result.
 */
#include "textnorm/tn/amount_marks.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"

#include <algorithm>

namespace textnorm::tn {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of the text as a value; no digits is 0.
std::optional<std::int64_t> digits_or_zero(std::string_view text) {
    // An amount such as ",50" has no digits before its mark, and its whole part then counts as 0.
    const std::string digits = keep_ascii_digits(text);
    if (digits.empty()) return 0;
    return parse_i64(digits);
}

}  // namespace

std::optional<AmountParts> split_amount(std::string_view number) {
    const auto commas = std::count(number.begin(), number.end(), ',');
    const auto dots = std::count(number.begin(), number.end(), '.');
    AmountParts parts;
    if (commas == 0 && dots == 0) {
        parts.units = keep_ascii_digits(number);
        return parts;
    }
    char mark = 0;
    if (commas > 0 && dots > 0) {
        // With both marks present, the later one sets off the decimals and may occur only once:
        // "1.234,56" and "1,234.56" both give 1234 and "56", while "1.234,567,890" gives nothing.
        mark = number.find_last_of(",.") == number.rfind(',') ? ',' : '.';
        if ((mark == ',' ? commas : dots) != 1) return std::nullopt;
    } else if (commas + dots > 1) {
        // One kind of mark used repeatedly can only be grouping: "1.234.567" gives 1234567 and no
        // fraction.
        parts.units = keep_ascii_digits(number);
        return parts;
    } else {
        mark = commas > 0 ? ',' : '.';
        const std::size_t at = number.find(mark);
        const std::string_view before = number.substr(0, at);
        const std::string_view after = number.substr(at + 1);
        // A single mark groups thousands if exactly three digits follow and one to three precede,
        // the first not 0. So "1.234" is 1234, but "0.234" and "1234.567" have a fraction of three
        // digits.
        if (after.size() == 3 && all_ascii_digits(after) && !before.empty() && before.size() <= 3 &&
            before.front() != '0' && all_ascii_digits(before)) {
            parts.units = keep_ascii_digits(number);
            return parts;
        }
    }
    const std::size_t at = number.find(mark);
    parts.units = keep_ascii_digits(number.substr(0, at));
    // The fraction is passed on as written, neither trimmed nor checked for digits.
    parts.fraction = number.substr(at + 1);
    return parts;
}

// One digit means tens, so "5" is 50 cents. Digits after the second must be zeros: "500" is 50,
// "505" gives nothing, and an empty fraction is 0.
std::optional<std::int64_t> read_cents(std::string_view fraction) {
    const std::string_view piece = text::trim(fraction);
    if (piece.empty()) return 0;
    if (!all_ascii_digits(piece)) return std::nullopt;
    if (piece.size() == 1) return 10 * (piece[0] - '0');
    if (piece.find_first_not_of('0', 2) != std::string_view::npos) return std::nullopt;
    return 10 * (piece[0] - '0') + (piece[1] - '0');
}

// Wants one to three digits, then groups of exactly three: "1.234.567" passes, "1234.567" and
// "1.23" do not. Text without a point fails too.
bool is_point_grouped(std::string_view number) {
    const std::size_t first = number.find('.');
    if (first == std::string_view::npos || first == 0 || first > 3) return false;
    if (!all_ascii_digits(number.substr(0, first))) return false;
    std::size_t run = 0;
    for (std::size_t i = first + 1; i < number.size(); ++i) {
        if (number[i] == '.') {
            if (run != 3) return false;
            run = 0;
        } else if (is_digit(number[i])) {
            ++run;
        } else {
            return false;
        }
    }
    // The last group has no point after it, so its length is checked here.
    return run == 3;
}

// A comma wins over any point; a point counts only when it does not group, so "1.5" gives '.' and
// "1.234" gives 0, for no decimal mark.
char comma_first_decimal_mark(std::string_view number) {
    if (number.find(',') != std::string_view::npos) return ',';
    if (number.find('.') != std::string_view::npos && !is_point_grouped(number)) return '.';
    return 0;
}

// Unlike its comma-first counterpart it makes no test for grouping: "1.234" gives '.'.
char point_first_decimal_mark(std::string_view number) {
    if (number.find('.') != std::string_view::npos) return '.';
    if (number.find(',') != std::string_view::npos) return ',';
    return 0;
}

std::optional<ScaledNumber> read_scaled_number(std::string_view number) {
    const char mark = comma_first_decimal_mark(number);
    if (mark == 0) {
        const auto value = parse_i64(keep_ascii_digits(number));
        if (!value) return std::nullopt;
        return ScaledNumber{*value, std::nullopt};
    }
    const std::size_t at = number.find(mark);
    const std::string_view whole = number.substr(0, at);
    // Grouping is not accepted before a decimal mark: "12,5" gives 12 and "5", but "1.234,5" gives
    // nothing.
    if (!all_ascii_digits(whole)) return std::nullopt;
    const auto value = parse_i64(whole);
    if (!value) return std::nullopt;
    return ScaledNumber{*value, number.substr(at + 1)};
}

// Keeps just the digits of the whole part, so "1.234,5", which read_scaled_number rejects, gives
// 1234 and 50 cents.
std::optional<WholeAndCents> read_whole_and_cents(std::string_view number) {
    if (number.empty()) return std::nullopt;
    const char mark = comma_first_decimal_mark(number);
    if (mark == 0) {
        const auto value = parse_i64(keep_ascii_digits(number));
        if (!value) return std::nullopt;
        return WholeAndCents{*value, 0};
    }
    const std::size_t at = number.find(mark);
    const auto whole = digits_or_zero(number.substr(0, at));
    if (!whole) return std::nullopt;
    const std::string_view fraction = text::trim(number.substr(at + 1));
    std::int64_t cents = 0;
    if (fraction.size() == 1) {
        if (!is_digit(fraction[0])) return std::nullopt;
        cents = (fraction[0] - '0') * 10;
    } else if (fraction.size() >= 2) {
        // Only the first two characters are looked at: "2,509" gives 50 cents.
        if (!is_digit(fraction[0]) || !is_digit(fraction[1])) return std::nullopt;
        cents = (fraction[0] - '0') * 10 + (fraction[1] - '0');
    }
    return WholeAndCents{*whole, cents};
}

std::optional<SignedWhole> read_signed_whole(std::string_view whole) {
    SignedWhole read;
    read.negative = whole.starts_with('-');
    if (read.negative) whole.remove_prefix(1);
    // Empty text, or a lone "-", succeeds with `value` left at its default; `negative` still
    // records the sign, as it does for "-0".
    if (whole.empty()) return read;
    if (!all_ascii_digits(whole)) return std::nullopt;
    // Parsed together with its sign, because the smallest 64-bit value has no positive
    // counterpart.
    const auto value = parse_i64(read.negative ? "-" + std::string(whole) : std::string(whole));
    if (!value) return std::nullopt;
    read.value = *value;
    return read;
}

}  // namespace textnorm::tn
