#include "textnorm/itn/zh/cardinal.h"

#include "numerals.h"
#include "zh_text.h"

#include "textnorm/text_util.h"

#include <algorithm>

namespace textnorm::itn::zh {

namespace {

constexpr std::uint64_t kTenThousand = 10'000;
constexpr std::uint64_t kHundredMillion = 100'000'000;

// A well-formed numeral has at most 46 characters (four groups of at most
// ten, two group multipliers and four skipped "零"s); longer runs are refused
// up front so that callers trying many start positions stay linear.
constexpr std::size_t kMaxNumeralChars = 64;

bool is_thousand(char32_t cp) { return cp == U'千' || cp == U'仟'; }
bool is_hundred(char32_t cp) { return cp == U'百' || cp == U'佰'; }
bool is_ten(char32_t cp) { return cp == U'十' || cp == U'拾'; }

std::optional<std::uint64_t> checked_mul_add(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    std::uint64_t product = 0;
    std::uint64_t sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) {
        return std::nullopt;
    }
    return sum;
}

std::size_t find_first(std::u32string_view s, std::size_t from, bool (*pred)(char32_t)) {
    const auto it = std::find_if(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), pred);
    return static_cast<std::size_t>(it - s.begin());
}

void skip_one_ling(std::u32string_view s, std::size_t& pos) {
    if (pos < s.size() && s[pos] == detail::kLing) ++pos;
}

// Non-empty, numeral characters only, and not group multipliers alone
// unless the caller reads a lone multiplier as one.
bool passes_character_test(std::u32string_view s, bool allow_only_multipliers) {
    if (s.empty() || s.size() > kMaxNumeralChars) return false;
    if (!std::all_of(s.begin(), s.end(), detail::is_numeral)) return false;
    return allow_only_multipliers || !std::all_of(s.begin(), s.end(), detail::is_group_multiplier);
}

// Coefficient before a multiplier: none counts as one.
std::optional<std::uint64_t> coefficient(std::u32string_view s) {
    if (s.empty()) return 1;
    return detail::read_below_ten_thousand(s);
}

// Ten-thousands group and the rest, from `pos`.
std::optional<std::uint64_t> ten_thousands_and_rest(std::u32string_view s, std::size_t pos) {
    std::uint64_t total = 0;
    const std::size_t wan = find_first(s, pos, detail::is_wan);
    if (wan < s.size()) {
        const auto coef = coefficient(s.substr(pos, wan - pos));
        if (!coef) return std::nullopt;
        total = *coef * kTenThousand;
        pos = wan + 1;
        skip_one_ling(s, pos);
    }
    if (pos < s.size()) {
        const auto rest = detail::read_below_ten_thousand(s.substr(pos));
        if (!rest) return std::nullopt;
        total += *rest;
    }
    return total;
}

bool only_ling_or_nothing(std::u32string_view after) {
    return after.empty() || (after.size() == 1 && after[0] == detail::kLing);
}

std::optional<std::string> format_numeral(std::u32string_view s, bool ordinal) {
    if (!passes_character_test(s, ordinal)) return std::nullopt;
    const auto write = [ordinal](std::uint64_t value) {
        return ordinal ? detail::to_digits(value)
                       : cardinal::format_with_commas(static_cast<std::int64_t>(value));
    };
    std::size_t group = find_first(s, 0, detail::is_yi);
    std::uint64_t scale = kHundredMillion;
    if (group == s.size()) {
        group = find_first(s, 0, detail::is_wan);
        scale = kTenThousand;
    }
    if (group == s.size()) {
        const auto value = detail::read_below_ten_thousand(s);
        if (!value) return std::nullopt;
        return write(*value);
    }
    const auto coef = coefficient(s.substr(0, group));
    if (!coef) return std::nullopt;
    if (only_ling_or_nothing(s.substr(group + 1))) {
        std::string out = write(*coef);
        text::append_utf8(out, s[group]);
        return out;
    }
    if (ordinal) {
        const auto value = detail::read_numeral(s);
        if (!value) return std::nullopt;
        return write(*value);
    }
    std::size_t pos = group + 1;
    skip_one_ling(s, pos);
    const auto rest = scale == kHundredMillion ? ten_thousands_and_rest(s, pos)
                                               : detail::read_below_ten_thousand(s.substr(pos));
    if (!rest) return std::nullopt;
    const auto total = checked_mul_add(*coef, scale, *rest);
    if (!total) return std::nullopt;
    return write(*total);
}

}  // namespace

namespace detail {

std::optional<std::uint64_t> read_below_ten_thousand(std::u32string_view s) {
    if (s.empty()) return std::nullopt;
    if (s.size() == 1 && s[0] == kLing) return 0;
    std::size_t pos = s[0] == kLing ? 1 : 0;
    std::uint64_t total = 0;

    // Multiplier at the reading position (one) or one digit after it.
    const auto read_place = [&](bool (*is_multiplier)(char32_t), std::uint64_t scale,
                                bool skip_ling) -> bool {
        const std::size_t at = find_first(s, pos, is_multiplier);
        if (at == s.size()) return true;
        if (at == pos) {
            total += scale;
        } else if (at == pos + 1) {
            const auto digit = digit_value(s[pos]);
            if (!digit) return false;
            total += *digit * scale;
        } else {
            return false;
        }
        pos = at + 1;
        if (skip_ling) skip_one_ling(s, pos);
        return true;
    };
    if (!read_place(is_thousand, 1000, true)) return std::nullopt;
    if (!read_place(is_hundred, 100, true)) return std::nullopt;
    if (!read_place(is_ten, 10, false)) return std::nullopt;

    const std::size_t left = s.size() - pos;
    if (left == 1) {
        const auto digit = digit_value(s[pos]);
        if (!digit) return std::nullopt;
        total += *digit;
    } else if (left > 1) {
        return std::nullopt;
    }
    return total;
}

std::optional<std::uint64_t> read_numeral(std::u32string_view s) {
    if (!passes_character_test(s, false)) return std::nullopt;
    std::uint64_t total = 0;
    std::size_t pos = 0;
    const std::size_t yi = find_first(s, 0, is_yi);
    if (yi < s.size()) {
        const std::u32string_view before = s.substr(0, yi);
        std::optional<std::uint64_t> coef = 1;
        const std::size_t wan = find_first(before, 0, is_wan);
        if (wan < before.size()) {
            const auto head = coefficient(before.substr(0, wan));
            std::size_t tail_pos = wan + 1;
            skip_one_ling(before, tail_pos);
            const auto tail =
                tail_pos < before.size() ? read_below_ten_thousand(before.substr(tail_pos))
                                       : std::optional<std::uint64_t>{0};
            coef = head && tail ? checked_mul_add(*head, kTenThousand, *tail) : std::nullopt;
        } else if (!before.empty()) {
            coef = read_below_ten_thousand(before);
        }
        if (!coef) return std::nullopt;
        const auto scaled = checked_mul_add(*coef, kHundredMillion, 0);
        if (!scaled) return std::nullopt;
        total = *scaled;
        pos = yi + 1;
        skip_one_ling(s, pos);
    }
    const auto rest = ten_thousands_and_rest(s, pos);
    if (!rest) return std::nullopt;
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(total, *rest, &sum)) return std::nullopt;
    return sum;
}

namespace {

// A code or telephone number said digit by digit, from a zero ("零七九") or
// with 幺 for one: its digits, every zero kept. Zeros alone ("〇〇") stand
// for a name left out.
std::optional<std::string> spoken_digits(std::u32string_view s) {
    if (s.size() < 2 || s.size() > kMaxNumeralChars) return std::nullopt;
    if (s[0] != kLing && s[0] != U'〇' && std::find(s.begin(), s.end(), kYao) == s.end()) return std::nullopt;
    std::string digits;
    for (const char32_t c : s) {
        const auto digit = c == kYao ? std::optional<unsigned>(1) : digit_value(c);
        if (!digit) return std::nullopt;
        digits.push_back(static_cast<char>('0' + *digit));
    }
    if (digits.find_first_not_of('0') == std::string::npos) return std::nullopt;
    return digits;
}

}  // namespace

std::optional<std::string> format_cardinal_chars(std::u32string_view s) {
    if (auto digits = spoken_digits(s)) return digits;
    return format_numeral(s, false);
}

std::optional<std::string> format_ordinal_chars(std::u32string_view s) {
    return format_numeral(s, true);
}

namespace {

// Words that open with one numeral character and are no number: "一起去" is
// "together", "零下五度" below zero.
constexpr std::u32string_view kNumeralWords[] = {
    U"一起", U"一共", U"一样", U"一直", U"一定", U"一些", U"一切", U"一般", U"一下", U"一边", U"一旦",
    U"一致", U"一律", U"一向", U"一同", U"一再", U"一贯", U"一齐", U"一概", U"一味", U"一块儿",
    U"零下", U"零食", U"零钱", U"零件", U"零售", U"零星", U"零碎",
};

// The run of one character at `first` opens a word of kNumeralWords.
bool opens_numeral_word(const Chars& chars, std::size_t first, std::size_t end) {
    if (end != first + 1) return false;
    const std::u32string_view rest = chars.view(first, chars.size());
    for (const std::u32string_view word : kNumeralWords) {
        if (rest.starts_with(word)) return true;
    }
    return false;
}

}  // namespace

std::string rewrite_numeral_runs(std::string_view text, std::optional<char32_t> lead,
                                 std::optional<std::string> (*write)(std::u32string_view)) {
    const Chars chars = decode(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (lead ? chars[i] != *lead : !is_numeral(chars[i])) {
            ++i;
            continue;
        }
        const std::size_t first = lead ? i + 1 : i;
        const std::size_t end = numeral_run_end(chars, first);
        if (end > first && (lead || !opens_numeral_word(chars, first, end))) {
            if (auto written = write(chars.view(first, end))) {
                out.append(chars.bytes(text, copied, first));
                out.append(*written);
                copied = end;
            }
        }
        i = end;
    }
    out.append(chars.bytes(text, copied, chars.size()));
    return out;
}

}  // namespace detail

namespace cardinal {

std::optional<std::uint64_t> zh_to_number(std::string_view text) {
    return detail::read_numeral(detail::decode(text).cps);
}

std::optional<std::uint64_t> parse_below_ten_thousand(std::string_view text) {
    const detail::Chars chars = detail::decode(text);
    if (!std::all_of(chars.cps.begin(), chars.cps.end(), detail::is_numeral)) return std::nullopt;
    return detail::read_below_ten_thousand(chars.cps);
}

std::string format_with_commas(std::int64_t n) {
    // Magnitude in unsigned arithmetic so that the smallest value has one too.
    const std::uint64_t magnitude =
        n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::string digits = detail::to_digits(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (n < 0) out.push_back('-');
    const std::size_t head = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, head);
    for (std::size_t i = head; i < digits.size(); i += 3) {
        out.push_back(',');
        out.append(digits, i, 3);
    }
    return out;
}

std::optional<std::string> format_zh_cardinal(std::string_view text) {
    return detail::format_cardinal_chars(detail::decode(text).cps);
}

std::optional<std::string> format_zh_ordinal(std::string_view text) {
    return detail::format_ordinal_chars(detail::decode(text).cps);
}

std::optional<std::string> format_zh_money(std::string_view text) {
    const auto value = zh_to_number(text);
    if (!value) return std::nullopt;
    return detail::to_digits(*value);
}

std::string replace_zh_numbers(std::string_view text) {
    return detail::rewrite_numeral_runs(text, std::nullopt, detail::format_cardinal_chars);
}

}  // namespace cardinal

}  // namespace textnorm::itn::zh
