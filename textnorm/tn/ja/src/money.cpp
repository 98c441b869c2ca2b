#include "textnorm/tn/ja/money.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/ja/number_words.h"
#include "textnorm/tn/scaled_decimal.h"

#include <array>
#include <utility>

namespace textnorm::tn::ja::money {

namespace {

constexpr std::string_view kYenSuffix = "\u5186";  // 円

struct Sign {
    std::string_view text;
    const CurrencyInfo* currency;
};

constexpr std::array<Sign, 4> kSigns{{
    {"\u00A5", &YEN},
    {"$", &DOLLAR},
    {"\u20AC", &EURO},
    {"\u00A3", &POUND},
}};

constexpr std::array<std::string_view, 2> kScales{"oku", "man"};

// Digits, spaces, "," and "." only, at least one character.
bool amount_chars_only(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '.')) return false;
    }
    return true;
}

// "." if present, else "," if present, else no mark. Commas that group
// thousands ("1,000") are never a decimal mark.
std::optional<char> decimal_mark(std::string_view text) {
    if (text.find('.') != std::string_view::npos) return '.';
    if (text.find(',') != std::string_view::npos && !has_thousands_commas(text)) return ',';
    return std::nullopt;
}

// Exactly two pieces around a single mark, or nothing.
std::optional<std::pair<std::string_view, std::string_view>> cut_once(std::string_view text, char mark) {
    const std::size_t at = text.find(mark);
    if (text.find(mark, at + 1) != std::string_view::npos) return std::nullopt;
    return std::pair{text.substr(0, at), text.substr(at + 1)};
}

std::optional<std::string> scaled(std::string_view number, std::string_view scale, const CurrencyInfo& currency) {
    const auto mark = decimal_mark(number);
    if (!mark) {
        const auto value = parse_i64(keep_ascii_digits(number));
        if (!value) return std::nullopt;
        return number_to_words(*value) + " " + std::string(scale) + " " + std::string(currency.unit);
    }
    const auto pieces = cut_once(number, *mark);
    if (!pieces) return std::nullopt;
    const auto integer = parse_i64(pieces->first);
    // Without fraction digits ("$5.man") "ten" would stand before nothing.
    const std::string fraction = spell_digits(pieces->second);
    if (!integer || fraction.empty()) return std::nullopt;
    return number_to_words(*integer) + " ten " + fraction + " " + std::string(scale) + " " +
           std::string(currency.unit);
}

// Cents from the text after the mark: one digit is tens, otherwise the first
// two characters. Further characters may only be zeros: "1.999" is not 1.99.
std::optional<std::int64_t> read_minor(std::string_view fraction) {
    if (fraction.empty()) return 0;
    if (fraction.size() == 1) {
        if (fraction[0] < '0' || fraction[0] > '9') return std::nullopt;
        return 10 * (fraction[0] - '0');
    }
    if (fraction.find_first_not_of('0', 2) != std::string_view::npos) return std::nullopt;
    // Two bytes; a multi-byte character there cannot parse either way.
    return parse_i64(fraction.substr(0, 2));
}

}  // namespace

std::string format_amount(std::int64_t major, std::int64_t minor, const CurrencyInfo& currency) {
    const std::string unit(currency.unit);
    if (currency.minor_unit.empty() || minor == 0) {
        if (major == 0) return "zero " + unit;
        return number_to_words(major) + " " + unit;
    }
    const std::string minor_words = number_to_words(minor) + " " + std::string(currency.minor_unit);
    if (major == 0) return minor_words;
    return number_to_words(major) + " " + unit + " " + minor_words;
}

std::optional<std::string> convert_amount(std::string_view amount, const CurrencyInfo& currency) {
    if (amount.empty()) return std::nullopt;
    const auto mark = decimal_mark(amount);
    if (!mark) {
        const auto value = parse_i64(keep_ascii_digits(amount));
        if (!value) return std::nullopt;
        return format_amount(*value, 0, currency);
    }
    const auto pieces = cut_once(amount, *mark);
    if (!pieces) return std::nullopt;

    std::int64_t major = 0;
    if (const std::string digits = keep_ascii_digits(pieces->first); !digits.empty()) {
        const auto value = parse_i64(digits);
        if (!value) return std::nullopt;
        major = *value;
    }
    const auto minor = read_minor(text::trim(pieces->second));
    if (!minor) return std::nullopt;
    // A currency without a minor unit cannot say a fraction; dropping it
    // would misstate the amount.
    if (currency.minor_unit.empty() && *minor != 0) return std::nullopt;
    return format_amount(major, *minor, currency);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (t.empty()) return std::nullopt;

    if (t.size() >= kYenSuffix.size() && t.ends_with(kYenSuffix)) {
        // Only an amount: anything else before the sign would be lost.
        const std::string_view amount = text::trim(t.substr(0, t.size() - kYenSuffix.size()));
        if (amount_chars_only(amount)) {
            if (auto spoken = convert_amount(amount, YEN)) return spoken;
        }
    }

    const Sign* sign = nullptr;
    for (const Sign& candidate : kSigns) {
        if (t.starts_with(candidate.text)) {
            sign = &candidate;
            break;
        }
    }
    if (sign == nullptr) return std::nullopt;
    const std::string_view rest = text::trim(t.substr(sign->text.size()));
    if (rest.empty()) return std::nullopt;

    for (const std::string_view scale : kScales) {
        if (!rest.ends_with(scale)) continue;
        const std::string_view number = text::trim(rest.substr(0, rest.size() - scale.size()));
        if (amount_chars_only(number)) return scaled(number, scale, *sign->currency);
        break;
    }

    if (!amount_chars_only(rest)) return std::nullopt;
    return convert_amount(rest, *sign->currency);
}

std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return sign_first_or_number_then_unit(tokens, start, last, kSigns);
}

}  // namespace textnorm::tn::ja::money
