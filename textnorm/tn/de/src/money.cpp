#include "textnorm/tn/de/money.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/integer_text.h"

#include <array>

namespace textnorm::tn::de::money {

namespace {

constexpr CurrencyWords kDollar{"dollar", "dollar", "cent", "cent"};
constexpr CurrencyWords kEuro{"euro", "euro", "cent", "cent"};
constexpr CurrencyWords kPound{"pfund", "pfund", "penny", "pence"};
constexpr CurrencyWords kYen{"yen", "yen", "sen", "sen"};

struct Sign {
    std::string_view text;
    const CurrencyWords* currency;
};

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

std::optional<std::string> speak_scaled(std::string_view number, std::string_view scale,
                                        const CurrencyWords& currency) {
    const auto read = read_scaled_number(number);
    if (!read) return std::nullopt;
    std::string out = number_to_words(read->whole);
    if (read->fraction) out += " komma " + spell_digits(*read->fraction);
    return out + " " + std::string(scale) + " " + std::string(currency.units);
}

std::optional<std::string> speak_with_sign(std::string_view rest, const CurrencyWords& currency) {
    for (const std::string_view scale : kScales) {
        if (!rest.ends_with(scale)) continue;
        const std::string_view number = text::trim(rest.substr(0, rest.size() - scale.size()));
        if (!is_grouped_number(number)) continue;
        return speak_scaled(number, scale, currency);
    }
    if (rest.ends_with('.')) rest.remove_suffix(1);
    if (!is_grouped_number(rest)) return std::nullopt;
    return speak_amount(rest, currency);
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
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;

    for (const std::string_view behind : {std::string_view("\u20AC"), std::string_view("EUR")}) {
        if (text.size() < 3 || !text.ends_with(behind)) continue;
        const std::string_view number = text::trim(text.substr(0, text.size() - behind.size()));
        if (!is_grouped_number(number)) continue;
        if (auto spoken = speak_amount(number, kEuro)) return spoken;
    }

    for (const Sign& sign : kSigns) {
        if (!text.starts_with(sign.text)) continue;
        const std::string_view rest = text::trim(text.substr(sign.text.size()));
        if (rest.empty()) return std::nullopt;
        return speak_with_sign(rest, *sign.currency);
    }
    return std::nullopt;
}

}  // namespace textnorm::tn::de::money
