/*
 * Turns a written sum of money into French words. parse hands read_money the signs, codes and
 * scale words together with two callbacks: with_scale words a number that stands before a scale
 * word, and parse_amount splits a plain amount into units and cents. parse_amount leaves the
 * wording to amount_to_words, which can also be called directly with numbers. Input that can't be
 * read comes back as nullopt at each stage.
 */
#include "textnorm/tn/fr/money.h"

#include "textnorm/tn/amount_marks.h"
#include "scale_words.h"
#include "textnorm/text_util.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/fr/number_words.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/money_reader.h"

#include <array>

namespace textnorm::tn::fr::money {

// The last flag matters only for an amount of exactly one unit, where it selects "une" over "un":
// "une livre", but "vingt et un livres". The sign tables below hold pointers to these objects.
const CurrencyInfo EURO{"euro", "euros", "centime", "centimes", false};
const CurrencyInfo DOLLAR{"dollar", "dollars", "cent", "cents", false};
const CurrencyInfo POUND{"livre", "livres", "penny", "pence", true};
const CurrencyInfo YEN{"yen", "yens", "sen", "sen", false};

namespace {

constexpr std::string_view kEuroSign = "€";

using Prefix = CurrencySign<CurrencyInfo>;

// Behind the amount, as French, Canadian and many other writers put them ("40 $").
const std::array<Prefix, 8> kSuffixes{{
    {kEuroSign, &EURO}, {"EUR", &EURO}, {"$", &DOLLAR}, {"USD", &DOLLAR},
    {"£", &POUND},      {"GBP", &POUND}, {"¥", &YEN},     {"JPY", &YEN},
}};

// Signs that may stand before the amount. The letter codes are absent, so "EUR" or "USD" is known
// only behind it.
const std::array<Prefix, 4> kPrefixes{{
    {"$", &DOLLAR},
    {kEuroSign, &EURO},
    {"£", &POUND},
    {"¥", &YEN},
}};

// "de" before the currency after a million or a milliard, elided before a vowel:
// "deux millions d'euros", "un milliard de dollars".
std::string of_currency(std::string_view unit_plural) {
    // front() on an empty view is undefined, so emptiness is tested first.
    const bool vowel = !unit_plural.empty() && std::string_view("aeiou").find(unit_plural.front()) != std::string_view::npos;
    return (vowel ? "d'" : "de ") + std::string(unit_plural);
}

// Words an amount with a scale word: "2,5" with "millions" and DOLLAR gives "deux virgule cinq
// millions de dollars". The scale word is repeated as it was written, and the fraction is spoken
// digit by digit rather than as cents. Unlike parse_amount, this refuses a number with no digits
// before the decimal mark.
std::optional<std::string> with_scale(std::string_view number, std::string_view scale, const CurrencyInfo& currency) {
    const auto parts = split_amount(number);
    if (!parts || parts->units.empty()) return std::nullopt;
    const auto units = parse_i64(parts->units);
    if (!units) return std::nullopt;
    std::string out = number_to_words(*units);
    if (parts->fraction) {
        if (!all_ascii_digits(*parts->fraction)) return std::nullopt;
        out += " virgule ";
        out += spell_digits(*parts->fraction);
    }
    out += ' ';
    out += scale;
    out += ' ';
    out += of_currency(currency.unit_plural);
    return out;
}

}  // namespace

std::string amount_to_words(std::int64_t units, std::int64_t cents, const CurrencyInfo& currency) {
    const std::string cents_words =
        number_to_words(cents) + " " + std::string(cents == 1 ? currency.subunit_singular : currency.subunit_plural);
    // Zero units must be dealt with before the test for whole millions, because 0 % 1'000'000 is 0
    // too and would give "zero d'euros".
    if (units == 0) {
        if (cents != 0) return cents_words;
        return "zero " + std::string(currency.unit_plural);
    }
    std::string out;
    if (units == 1) {
        out = currency.feminine ? "une " : "un ";
        out += currency.unit_singular;
    } else if (units % 1'000'000 == 0) {
        out = number_to_words(units) + " " + of_currency(currency.unit_plural);
    } else {
        out = number_to_words(units) + " " + std::string(currency.unit_plural);
    }
    if (cents != 0) out += " et " + cents_words;
    return out;
}

std::optional<std::string> parse_amount(std::string_view amount, const CurrencyInfo& currency) {
    if (amount.empty()) return std::nullopt;
    const auto parts = split_amount(amount);
    if (!parts) return std::nullopt;
    if (!parts->fraction) {
        if (parts->units.empty()) return std::nullopt;
        const auto units = parse_i64(parts->units);
        if (!units) return std::nullopt;
        return amount_to_words(*units, 0, currency);
    }
    std::int64_t units = 0;
    // A fraction with no units counts as zero units, so amount_to_words then names the cents
    // alone.
    if (!parts->units.empty()) {
        const auto value = parse_i64(parts->units);
        if (!value) return std::nullopt;
        units = *value;
    }
    // One digit means tenths, so "1,5" gives 50 cents. A fraction such as "999", which is no whole
    // number of cents, makes the entire amount fail.
    const auto cents = read_cents(*parts->fraction);
    if (!cents) return std::nullopt;
    return amount_to_words(units, *cents, currency);
}

std::optional<std::string> parse(std::string_view span) {
    // Built once, on the first call, and reused afterwards.
    static const MoneyWords<CurrencyInfo> kWords{
        .before = kPrefixes,
        .after = kSuffixes,
        .scales = kScaleWords,
        .with_scale = with_scale,
        .amount = parse_amount,
    };
    return read_money(span, kWords);
}

std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return sign_first_or_number_then_unit(tokens, start, last, kPrefixes);
}

}  // namespace textnorm::tn::fr::money
