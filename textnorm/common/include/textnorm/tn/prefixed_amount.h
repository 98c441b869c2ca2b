#pragma once
// Money written with the currency sign in front ("$5", "€2,50", "₹2.5
// crore"), read the same way by the French and Hindi money classes; each
// brings its signs, scale words and amount readers. Pure, thread-safe.

#include "textnorm/text_util.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/scale_word.h"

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

// The first sign the trimmed text starts with picks the currency; the rest,
// trimmed, must be non-empty. A grouped number before one of `scales` goes to
// `with_scale(number, scale, currency)`; otherwise the rest, less one
// trailing ".", must be a grouped number and goes to
// `amount(number, currency)`.
template <class Currency, class WithScale, class Amount>
std::optional<std::string> speak_prefixed_amount(std::string_view text, std::span<const CurrencySign<Currency>> signs,
                                                 std::span<const std::string_view> scales, WithScale&& with_scale,
                                                 Amount&& amount) {
    const Currency* currency = nullptr;
    std::string_view rest;
    for (const CurrencySign<Currency>& sign : signs) {
        if (text.starts_with(sign.text)) {
            currency = sign.currency;
            rest = text::trim(text.substr(sign.text.size()));
            break;
        }
    }
    if (currency == nullptr || rest.empty()) return std::nullopt;

    if (const auto split = split_scale_word(rest, scales); split && is_grouped_number(split->number)) {
        return with_scale(split->number, split->scale, *currency);
    }
    if (rest.ends_with('.')) rest.remove_suffix(1);
    if (!is_grouped_number(rest)) return std::nullopt;
    return amount(rest, *currency);
}

}  // namespace textnorm::tn
