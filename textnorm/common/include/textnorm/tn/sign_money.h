#pragma once
// The money reading the German and Spanish classes share: a currency sign in
// front of a number ("$21", "€2,50", "€1,5 milliarden") or the euro sign or
// "EUR" behind it ("5 €"). Each language brings its tables, its words and its
// own amount reader. Pure, thread-safe.

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/digit_groups.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn {

// Currency: a record with the plural unit word in `units`.
template <class Currency>
struct SignMoneyWords {
    struct Sign {
        std::string_view text;
        const Currency* currency;
    };
    std::span<const Sign> signs;               // in front of the number, tried in order
    const Currency* euro;                      // "€" or "EUR" behind the number
    std::span<const std::string_view> scales;  // tested in order, so plurals come first
    std::string (*number_to_words)(std::int64_t value);
    std::string (*spell_digits)(std::string_view text);
    std::string_view decimal_word;  // "{} <decimal_word> {}" of a decimal before a scale word
    std::string_view scale_joiner;  // between the scale word and the unit, spaces included
    std::optional<std::string> (*speak_amount)(std::string_view number, const Currency& currency);
};

namespace detail {

// "{number} {scale}{joiner}{units}", the number read comma-first.
template <class Currency>
std::optional<std::string> speak_scaled(std::string_view number, std::string_view scale, const Currency& currency,
                                        const SignMoneyWords<Currency>& words) {
    const auto read = read_scaled_number(number);
    if (!read) return std::nullopt;
    std::string out = words.number_to_words(read->whole);
    if (read->fraction) {
        out += ' ';
        out += words.decimal_word;
        out += ' ';
        out += words.spell_digits(*read->fraction);
    }
    out += ' ';
    out += scale;
    out += words.scale_joiner;
    out += currency.units;
    return out;
}

template <class Currency>
std::optional<std::string> speak_after_sign(std::string_view rest, const Currency& currency,
                                            const SignMoneyWords<Currency>& words) {
    for (const std::string_view scale : words.scales) {
        if (!rest.ends_with(scale)) continue;
        const std::string_view number = text::trim(rest.substr(0, rest.size() - scale.size()));
        if (!is_grouped_number(number)) continue;
        return speak_scaled(number, scale, currency, words);
    }
    if (rest.ends_with('.')) rest.remove_suffix(1);
    if (!is_grouped_number(rest)) return std::nullopt;
    return words.speak_amount(rest, currency);
}

}  // namespace detail

// The spoken amount of the trimmed span, or nothing.
template <class Currency>
std::optional<std::string> parse_sign_money(std::string_view span, const SignMoneyWords<Currency>& words) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;

    for (const std::string_view behind : {std::string_view("\u20AC"), std::string_view("EUR")}) {
        if (text.size() < 3 || !text.ends_with(behind)) continue;
        const std::string_view number = text::trim(text.substr(0, text.size() - behind.size()));
        if (!is_grouped_number(number)) continue;
        if (auto spoken = words.speak_amount(number, *words.euro)) return spoken;
    }

    for (const auto& sign : words.signs) {
        if (!text.starts_with(sign.text)) continue;
        const std::string_view rest = text::trim(text.substr(sign.text.size()));
        if (rest.empty()) return std::nullopt;
        return detail::speak_after_sign(rest, *sign.currency, words);
    }
    return std::nullopt;
}

}  // namespace textnorm::tn
