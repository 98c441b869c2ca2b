/*
 * Turns spoken German amounts of money into a symbol followed by digits, such as "zwanzig euro"
 * into "€20" and "zwanzig cent" into "€0,20". parse first drops spans without a currency or
 * sub-unit word, then runs its stages in a fixed order, from scaled and decimal amounts through
 * main units with cents to a single unit. A stage that finds nothing passes the same lowered text
 * to the next one. Numbers go through the cardinal reader, except the places after "komma", which
 * are read digit by digit.
 */
#include "textnorm/itn/de/money.h"

#include "de_text.h"
#include "digit_words.h"
#include "textnorm/itn/de/cardinal.h"

#include <utility>

namespace textnorm::itn::de::money {

namespace {

using Symbolised = std::pair<std::string_view, std::string_view>;

constexpr std::array<Symbolised, 5> kCurrencyNames = {{
    {"dollar", "$"}, {"dollars", "$"}, {"euro", "€"}, {"euros", "€"}, {"pfund", "£"}}};

// Each sub-unit carries the symbol of its main currency, because small amounts are written as a
// part of it: "zwanzig cent" is "€0,20".
constexpr std::array<Symbolised, 4> kSubunitNames = {{
    {"cent", "€"}, {"cents", "€"}, {"pence", "£"}, {"penny", "£"}}};

constexpr std::array<std::string_view, 6> kScales = {"millionen", "million",   "milliarden",
                                                     "milliarde", "billionen", "billion"};

// A cent value fits the two places after the comma; more would misstate the amount.
constexpr Int128 kMaxCents = 99;

using Result = std::optional<std::string>;

// Callers keep cents at or below kMaxCents, since only two places follow the comma.
std::string amount_with_cents(std::string_view symbol, Int128 amount, Int128 cents) {
    return std::string(symbol) + detail::to_decimal(amount) + "," + detail::pad2(cents);
}

// "zwei komma fünf" -> "2,5", when both sides read.
Result comma_amount(std::string_view text) {
    const std::size_t comma = text.find("komma");
    if (comma == std::string_view::npos) return std::nullopt;
    // The two sides are read differently: the left as one cardinal, the right word by word. The
    // digits remain text, so the last zero of "fünf null" survives as "50", while "zwanzig" on the
    // right is no digit word and fails the whole amount.
    const auto integer = cardinal::words_to_number(detail::trim(text.substr(0, comma)));
    const auto digits = digits_from_words(detail::trim(text.substr(comma + 5)));
    if (!integer || !digits) return std::nullopt;
    return detail::to_decimal(*integer) + "," + *digits;
}

// True for exactly one "komma"; a text with two is not taken as a decimal amount.
bool single_comma(std::string_view text) {
    const std::size_t comma = text.find("komma");
    return comma != std::string_view::npos &&
           text.find("komma", comma + 5) == std::string_view::npos;
}

// Stage 1: "fünf millionen dollar" -> "$5 millionen".
Result scale_amount(std::string_view t) {
    for (const auto& [name, symbol] : kCurrencyNames) {
        if (!t.ends_with(name)) continue;
        const std::string_view amount = detail::before_suffix(t, name);
        // The scale stays a word in the output. "zwei komma fünf millionen euro" loses "euro",
        // then "millionen", and "zwei komma fünf" becomes "2,5", giving "€2,5 millionen". This
        // stage runs ahead of currency_amount, which would hand "fünf millionen" to the cardinal
        // reader as a single number.
        for (const auto scale : kScales) {
            if (!amount.ends_with(scale)) continue;
            const std::string_view number = detail::before_suffix(amount, scale);
            if (single_comma(number)) {
                const auto value = comma_amount(number);
                if (!value) return std::nullopt;
                return std::string(symbol) + *value + " " + std::string(scale);
            }
            const auto value = cardinal::words_to_number(number);
            if (!value) return std::nullopt;
            return std::string(symbol) + detail::to_decimal(*value) + " " + std::string(scale);
        }
    }
    return std::nullopt;
}

// Stage 2: "fünf komma fünf null euro" -> "€5,50", digits as spoken.
Result decimal_comma(std::string_view t) {
    if (t.find("komma") == std::string_view::npos) return std::nullopt;
    for (const auto& [name, symbol] : kCurrencyNames) {
        if (!t.ends_with(name)) continue;
        const std::string_view amount = detail::before_suffix(t, name);
        if (!single_comma(amount)) continue;
        const auto value = comma_amount(amount);
        if (!value) return std::nullopt;
        return std::string(symbol) + *value;
    }
    return std::nullopt;
}

// The whole units before a currency name: "null" too, as in "null Dollar und
// vierzig Cent", said where the cents alone would name another currency.
std::optional<Int128> whole_units(std::string_view words) {
    if (words == "null") return Int128{0};
    return cardinal::words_to_number(words);
}

// Stage 3 for one currency and sub-unit name that ends t. Sets `stop` when
// the stage is over without a result.
Result main_and_subunit(const Currency& currency, std::string_view subunit, std::string_view t,
                        bool& stop) {
    const std::string_view rest = detail::before_suffix(t, subunit);
    // The last " und " is used because numbers can contain one themselves: "fünf und zwanzig euro
    // und zehn cent" must split into "fünf und zwanzig euro" and "zehn".
    const std::size_t und = rest.rfind(" und ");
    if (und != std::string_view::npos) {
        const std::string_view main = detail::trim(rest.substr(0, und));
        const auto cents = cardinal::words_to_number(detail::trim(rest.substr(und + 5)));
        if (!cents) {
            stop = true;
            return std::nullopt;
        }
        for (const auto name : currency.names) {
            if (name.empty() || !main.ends_with(name)) continue;
            // The name has to close the part before "und". In "fünf euro fünf und zwanzig cent"
            // that part is "fünf euro fünf", so no name matches and the loop further down reads
            // "fünf und zwanzig" as the cents.
            const auto amount = whole_units(detail::trim(detail::before_suffix(main, name)));
            if (!amount) {
                stop = true;
                return std::nullopt;
            }
            // Too many cents for two places are written out beside the main amount: "fünf euro und
            // hundert zwanzig cent" gives "€5 und 120 cent".
            if (*cents > kMaxCents) {
                return std::string(currency.symbol) + detail::to_decimal(*amount) + " und " +
                       detail::to_decimal(*cents) + " " + std::string(subunit);
            }
            return amount_with_cents(currency.symbol, *amount, *cents);
        }
        if (*cents > kMaxCents) return std::nullopt;  // next sub-unit name
    }

    // "fünf euro zwanzig cent": the first currency name followed by a space.
    for (const auto name : currency.names) {
        if (name.empty()) continue;
        const std::size_t at = rest.find(std::string(name) + " ");
        if (at == std::string_view::npos) continue;
        const auto amount = cardinal::words_to_number(detail::trim(rest.substr(0, at)));
        const auto cents = cardinal::words_to_number(detail::trim(rest.substr(at + name.size())));
        // Set before the checks: once a currency name is found in this form, no other sub-unit or
        // currency is tried, whether or not the numbers read.
        stop = true;
        if (!amount || !cents || *cents > kMaxCents) return std::nullopt;
        return amount_with_cents(currency.symbol, *amount, *cents);
    }
    return std::nullopt;
}

Result subunits_with_und(std::string_view t) {
    for (const auto& currency : CURRENCIES) {
        for (const auto subunit : currency.subunits) {
            if (!t.ends_with(subunit)) continue;
            bool stop = false;
            // If no name of this currency turns up, stop usually stays false, so another currency
            // that shares the sub-unit word gets its turn. When stop is set, only this stage is
            // over; parse still tries the later ones.
            if (auto result = main_and_subunit(currency, subunit, t, stop)) return result;
            if (stop) return std::nullopt;
        }
    }
    return std::nullopt;
}

// Stage 4: "fünf euro zwanzig" -> "€5,20".
Result cents_without_subunit(std::string_view t) {
    for (const auto& [name, symbol] : kCurrencyNames) {
        // The spaces on both sides demand a whole word with text before and after it. In "zehn
        // euro zwanzig" the match is at 4, so the cents start at 4 + 4 + 2 = 10 and the result is
        // "€10,20".
        const std::size_t at = t.find(" " + std::string(name) + " ");
        if (at == std::string_view::npos) continue;
        const auto amount = cardinal::words_to_number(detail::trim(t.substr(0, at)));
        const auto cents = cardinal::words_to_number(detail::trim(t.substr(at + name.size() + 2)));
        // Without a spoken sub-unit there is no word to write larger cents with, so anything above
        // 99 is refused.
        if (!amount || !cents || *cents > kMaxCents) return std::nullopt;
        return amount_with_cents(symbol, *amount, *cents);
    }
    return std::nullopt;
}

// Every reading ends with or holds a currency or sub-unit name.
bool holds_de_money_word(std::string_view token_lower) {
    // Built once, on the first call, and used both by the filter in parse and by reach. A currency
    // or sub-unit word that these entries do not cover is turned away before any stage sees it.
    static const PhraseWords words = [] {
        std::vector<std::string_view> names;
        for (const auto& [name, symbol] : kCurrencyNames) names.push_back(name);
        for (const auto& [name, symbol] : kSubunitNames) names.push_back(name);
        return PhraseWords(names);
    }();
    return words.held_by(token_lower);
}
constexpr TokenFilter kDeMoneyWords{.any = holds_de_money_word};

}  // namespace

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kDeMoneyWords)) return std::nullopt;
    const std::string lowered = detail::lowered(span);
    const std::string_view t = lowered;
    // A number and its name must be separate words here. currency_amount and subunit_amount make
    // no such check when they are called directly.
    if (t.find(' ') == std::string_view::npos) return std::nullopt;
    if (auto result = scale_amount(t)) return result;
    if (auto result = decimal_comma(t)) return result;
    if (auto result = subunits_with_und(t)) return result;
    if (auto result = cents_without_subunit(t)) return result;
    if (auto result = currency_amount(t)) return result;
    return subunit_amount(t);
}

std::optional<std::string> currency_amount(std::string_view text) {
    for (const auto& [name, symbol] : kCurrencyNames) {
        if (!text.ends_with(name)) continue;
        const std::string_view amount = detail::before_suffix(text, name);
        // A bare "euro" has no amount in front of it and so gives no result.
        if (amount.empty()) continue;
        const auto value = cardinal::words_to_number(amount);
        if (!value) return std::nullopt;
        return std::string(symbol) + detail::to_decimal(*value);
    }
    return std::nullopt;
}

std::optional<std::string> subunit_amount(std::string_view text) {
    for (const auto& [name, symbol] : kSubunitNames) {
        if (!text.ends_with(name)) continue;
        const std::string_view amount = detail::before_suffix(text, name);
        if (amount.empty()) continue;
        const auto value = cardinal::words_to_number(amount);
        if (!value) return std::nullopt;
        // 99 is the last value written as a part of the main unit: "neun und neunzig cent" gives
        // "€0,99", while "hundert cent" gives "100 cent".
        if (*value > kMaxCents) return detail::to_decimal(*value) + " " + std::string(name);
        return std::string(symbol) + "0," + detail::pad2(*value);
    }
    return std::nullopt;
}

// Uses the table without "eine", so that word makes the whole text fail, as does an empty text.
std::optional<std::string> digits_from_words(std::string_view text) {
    return detail::digits_of_words(text, detail::kDecimalDigits);
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_de_money_word);
}

}  // namespace textnorm::itn::de::money
