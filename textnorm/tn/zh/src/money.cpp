/*
 * Says an amount of money in pinyin, written with a currency sign in front or 元 behind. The sign
 * picks the currency record, then a trailing "yi" or "wan" selects the scaled form; other amounts
 * go to convert_amount, which also serves the 元 form. The text's characters are checked before it
 * is converted, since the conversion keeps the digits and drops commas and spaces without
 * complaint. What cannot be read gives nullopt.
 */
#include "textnorm/tn/zh/money.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/zh/number_words.h"

#include <array>

namespace textnorm::tn::zh::money {

namespace {

// The presence of sub_units steers convert_amount: the yuan is said in yuan, jiao and fen, the
// others with "dian" and a decimal fraction.
constexpr CurrencyInfo kYuan{"yuan", std::pair<std::string_view, std::string_view>{"jiao", "fen"}};
constexpr CurrencyInfo kDollar{"meiyuan", std::nullopt};
constexpr CurrencyInfo kEuro{"ouyuan", std::nullopt};
constexpr CurrencyInfo kPound{"yingbang", std::nullopt};

struct Sign {
    std::string_view text;
    const CurrencyInfo* currency;
};

constexpr std::array<Sign, 4> kSigns{{
    {"\xc2\xa5", &kYuan},  // ¥
    {"$", &kDollar},
    {"\xe2\x82\xac", &kEuro},  // €
    {"\xc2\xa3", &kPound},     // £
}};

constexpr std::string_view kYuanSuffix = "\xe5\x85\x83";  // 元

// An empty text passes, so parse and signed_amount test for that first.
bool amount_chars(std::string_view text, bool spaces_and_commas) {
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit && c != '.' && !(spaces_and_commas && (c == ' ' || c == ','))) return false;
    }
    return true;
}

// "499,597", "1,234.5": the whole part in groups of three after a comma, as a
// thousands separator groups an amount, and plain digits after the point.
bool comma_grouped(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    if (dot != std::string_view::npos && !amount_chars(text.substr(dot + 1), false)) return false;
    const std::size_t first = whole.find(',');
    if (first == std::string_view::npos || first == 0 || first > 3 || !amount_chars(whole.substr(0, first), false)) return false;
    // Each step lands on the next comma, four characters on. In "499,597" at is 3 and 3 + 4 is the
    // length, so the group fits; "1,2345" has a digit where the second comma would stand and
    // fails.
    for (std::size_t at = first; at < whole.size(); at += 4) {
        if (whole[at] != ',' || at + 4 > whole.size()) return false;
        for (std::size_t k = 1; k <= 3; ++k) {
            if (whole[at + k] < '0' || whole[at + k] > '9') return false;
        }
    }
    return true;
}

// Exactly one "." splits the text into two pieces.
bool two_pieces(std::string_view text, std::string_view& first, std::string_view& second) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || text.find('.', dot + 1) != std::string_view::npos) return false;
    first = text.substr(0, dot);
    second = text.substr(dot + 1);
    return true;
}

std::optional<std::string> integer_amount(std::string_view text, const CurrencyInfo& currency) {
    const auto value = parse_i64(keep_ascii_digits(text));
    if (!value) return std::nullopt;
    return number_to_words(*value) + " " + std::string(currency.unit);
}

std::optional<std::string> scale_form(std::string_view n, std::string_view scale, const CurrencyInfo& currency) {
    // "3.5" with "wan" in dollars gives "san dian wu wan meiyuan": the fraction is spelled in
    // full, not held to two digits as in convert_amount.
    if (n.find('.') != std::string_view::npos) {
        std::string_view whole;
        std::string_view fraction;
        if (!two_pieces(n, whole, fraction)) return convert_amount(n, currency);
        const auto value = parse_i64(whole);
        if (!value) return std::nullopt;
        return number_to_words(*value) + " dian " + spell_digits(fraction) + " " + std::string(scale) + " " +
               std::string(currency.unit);
    }
    const auto value = parse_i64(keep_ascii_digits(n));
    if (!value) return std::nullopt;
    return number_to_words(*value) + " " + std::string(scale) + " " + std::string(currency.unit);
}

std::optional<std::string> signed_amount(std::string_view t) {
    for (const Sign& sign : kSigns) {
        if (!t.starts_with(sign.text)) continue;
        const std::string_view r = text::trim(t.substr(sign.text.size()));
        if (r.empty()) return std::nullopt;
        for (const std::string_view scale : {std::string_view("yi"), std::string_view("wan")}) {
            const bool long_enough = scale == "yi" ? r.size() >= 2 : r.size() > 2;
            if (!long_enough || !r.ends_with(scale)) continue;
            // The remainder is trimmed already, so trimming both ends trims the end.
            const std::string_view n = text::trim(r.substr(0, r.size() - scale.size()));
            // A scale word with no amount before it, or with other characters there, leaves the
            // loop for the plain check below, which refuses its letters.
            if (!n.empty() && amount_chars(n, true)) return scale_form(n, scale, *sign.currency);
            break;
        }
        if (amount_chars(r, true)) return convert_amount(r, *sign.currency);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> convert_amount(std::string_view s, const CurrencyInfo& currency) {
    std::string_view first;
    std::string_view second;
    if (!two_pieces(s, first, second)) return integer_amount(s, currency);

    std::int64_t major = 0;
    const std::string major_digits = keep_ascii_digits(first);
    // Nothing before the point counts as zero, so ".5" still has a value.
    if (!major_digits.empty()) {
        const auto value = parse_i64(major_digits);
        if (!value) return std::nullopt;
        major = *value;
    }
    const std::string_view f = text::trim(second);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };

    if (currency.sub_units) {
        // Zero parts go unsaid: "3.05" gives tenth 0 and hundredth 5, hence "san yuan wu fen", and
        // "0.00" leaves nothing, hence "ling yuan". The unit words are literals, which fits as
        // long as the yuan alone has sub_units.
        int tenth = 0;
        int hundredth = 0;
        if (!f.empty()) {
            if (!digit(f[0])) return std::nullopt;
            tenth = f[0] - '0';
            if (f.size() >= 2) {
                if (!digit(f[1])) return std::nullopt;
                hundredth = f[1] - '0';
            }
        }
        std::string out;
        const auto add = [&out](const std::string& piece) {
            if (!out.empty()) out += ' ';
            out += piece;
        };
        if (major > 0) add(number_to_words(major) + " yuan");
        if (tenth > 0) add(number_to_words(tenth) + " jiao");
        if (hundredth > 0) add(number_to_words(hundredth) + " fen");
        return out.empty() ? std::string("ling yuan") : out;
    }

    if (major == 0 && f == "0") return "ling " + std::string(currency.unit);
    std::int64_t minor = 0;
    // One digit is tenths: "3.5" makes minor 50, so it reads the same as "3.50".
    if (f.size() == 1) {
        if (!digit(f[0])) return std::nullopt;
        minor = 10 * (f[0] - '0');
    } else if (f.size() >= 2) {
        const auto value = parse_i64(f.substr(0, 2));
        if (!value) return std::nullopt;
        minor = *value;
    }
    const std::string major_words = number_to_words(major);
    if (minor == 0) return major_words + " " + std::string(currency.unit);
    // "3.05" has minor 5; without the padding zero it would be said as 3.5.
    const std::string minor_digits = (minor < 10 ? "0" : "") + std::to_string(minor);
    return major_words + " dian " + spell_digits(minor_digits) + " " + std::string(currency.unit);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (t.empty()) return std::nullopt;
    if (auto spoken = signed_amount(t)) return spoken;
    // 元 takes three bytes in UTF-8, so the bare character gets past the length test and is stopped
    // by the empty check below.
    if (t.size() >= 3 && t.ends_with(kYuanSuffix)) {
        const std::string_view a = text::trim(t.substr(0, t.size() - kYuanSuffix.size()));
        // No spaces inside the amount here, and commas only in proper groups: "1,234元" is read,
        // "1,23元" is refused.
        if (!a.empty() && (amount_chars(a, false) || comma_grouped(a))) return convert_amount(a, kYuan);
    }
    return std::nullopt;
}

std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    // Uses the same table as signed_amount, so a new sign row serves both.
    return sign_first_or_number_then_unit(tokens, start, last, kSigns);
}

}  // namespace textnorm::tn::zh::money
