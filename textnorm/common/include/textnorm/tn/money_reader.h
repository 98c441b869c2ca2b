#pragma once
// The money class of the German, Spanish, French and Hindi written-to-spoken
// chains, read from one table per language: a currency sign in front of a
// number ("$21", "€2,50", "₹2.5 crore") or behind it ("5 €", "10 INR"). Each
// language brings its signs, scale words and amount readers. Pure,
// thread-safe.

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/digit_groups.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn {

template <class Currency>
struct CurrencySign {
    std::string_view text;
    const Currency* currency;
};

template <class Currency>
struct MoneyWords {
    std::span<const CurrencySign<Currency>> before;  // in front of the number; the first that fits decides
    std::span<const CurrencySign<Currency>> after;   // behind the number (three bytes or more in all)
    // Scale words after a number with a sign in front, tried in order, so a
    // word comes before any word it ends with.
    std::span<const std::string_view> scales;
    // A grouped number before a scale word, and a plain grouped number.
    std::optional<std::string> (*with_scale)(std::string_view number, std::string_view scale,
                                             const Currency& currency);
    std::optional<std::string> (*amount)(std::string_view number, const Currency& currency);
};

// The spoken amount of the trimmed span, or nothing. A sign behind needs a
// grouped number before it that `amount` reads. A sign in front picks the
// currency (the rest, trimmed, must not be empty): the first scale word that
// ends the rest after a grouped number goes to `with_scale`; otherwise the
// rest less one trailing "." must be a grouped number and goes to `amount`.
template <class Currency>
std::optional<std::string> read_money(std::string_view span, const MoneyWords<Currency>& words) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;

    for (const CurrencySign<Currency>& sign : words.after) {
        // Most spans end in no sign's last byte; that test is the cheap one.
        if (text.size() < 3 || text.back() != sign.text.back() || !text.ends_with(sign.text)) continue;
        const std::string_view number = text::trim(text.substr(0, text.size() - sign.text.size()));
        if (!is_grouped_number(number)) continue;
        if (auto spoken = words.amount(number, *sign.currency)) return spoken;
    }

    for (const CurrencySign<Currency>& sign : words.before) {
        if (!text.starts_with(sign.text)) continue;
        std::string_view rest = text::trim(text.substr(sign.text.size()));
        if (rest.empty()) return std::nullopt;
        for (const std::string_view scale : words.scales) {
            if (!rest.ends_with(scale)) continue;
            const std::string_view number = text::trim(rest.substr(0, rest.size() - scale.size()));
            if (!is_grouped_number(number)) continue;
            return words.with_scale(number, scale, *sign.currency);
        }
        if (rest.ends_with('.')) rest.remove_suffix(1);
        if (!is_grouped_number(rest)) return std::nullopt;
        return words.amount(rest, *sign.currency);
    }
    return std::nullopt;
}

// The scaled amount of the German and Spanish classes: "{number}[ {decimal_word}
// {digits}] {scale}{joiner}{units}", the number read comma-first.
struct ScaledAmountWords {
    std::string (*number_to_words)(std::int64_t value);
    std::string (*spell_digits)(std::string_view text);
    std::string_view decimal_word;
    std::string_view scale_joiner;  // spaces included
};

inline std::optional<std::string> speak_scaled_amount(std::string_view number, std::string_view scale,
                                                      std::string_view units, const ScaledAmountWords& words) {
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
    out += units;
    return out;
}

}  // namespace textnorm::tn
