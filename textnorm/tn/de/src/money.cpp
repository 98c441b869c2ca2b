#include "textnorm/tn/de/money.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/money_reader.h"

#include <array>

namespace textnorm::tn::de::money {

namespace {

constexpr CurrencyWords kDollar{"dollar", "dollar", "cent", "cent"};
constexpr CurrencyWords kEuro{"euro", "euro", "cent", "cent"};
constexpr CurrencyWords kPound{"pfund", "pfund", "penny", "pence"};
constexpr CurrencyWords kYen{"yen", "yen", "sen", "sen"};

using Sign = CurrencySign<CurrencyWords>;

constexpr std::array<Sign, 2> kSignsBehind{{{"\u20AC", &kEuro}, {"EUR", &kEuro}}};

constexpr std::array<Sign, 4> kSigns{{
    {"$", &kDollar},
    {"\u20AC", &kEuro},
    {"\u00A3", &kPound},
    {"\u00A5", &kYen},
}};

// Tested in this order, so a plural is found before its singular.
constexpr std::array<std::string_view, 9> kScales{
    "billiarden", "billiarde", "billionen", "billion", "milliarden", "milliarde", "millionen", "million", "tausend",
};

std::optional<std::string> with_scale(std::string_view number, std::string_view scale,
                                      const CurrencyWords& currency) {
    static constexpr ScaledAmountWords kScaled{
        .number_to_words = number_to_words,
        .spell_digits = spell_digits,
        .decimal_word = "komma",
        .scale_joiner = " ",
    };
    return speak_scaled_amount(number, scale, currency.units, kScaled);
}

}  // namespace

std::optional<std::string> speak_amount(std::string_view number, const CurrencyWords& currency) {
    const auto amount = read_whole_and_cents(number);
    if (!amount) return std::nullopt;
    return format_amount(amount->whole, amount->cents, currency);
}

std::string format_amount(std::int64_t whole, std::int64_t minor, const CurrencyWords& currency) {
    const std::string_view minor_unit = minor == 1 ? currency.minor_unit : currency.minor_units;
    if (whole == 0) {
        if (minor != 0) return number_to_words(minor) + " " + std::string(minor_unit);
        return "null " + std::string(currency.units);
    }
    std::string out = whole == 1 ? std::string("ein") : number_to_words(whole);
    out += ' ';
    out += whole == 1 ? currency.unit : currency.units;
    if (minor != 0) {
        out += " und ";
        out += number_to_words(minor);
        out += ' ';
        out += minor_unit;
    }
    return out;
}

std::optional<std::string> parse(std::string_view span) {
    static constexpr MoneyWords<CurrencyWords> kWords{
        .before = kSigns,
        .after = kSignsBehind,
        .scales = kScales,
        .with_scale = with_scale,
        .amount = speak_amount,
    };
    return read_money(span, kWords);
}

std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return sign_first_or_number_then_unit(tokens, start, last, kSigns);
}

}  // namespace textnorm::tn::de::money
