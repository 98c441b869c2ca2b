/*
 * Speaks amounts of money in Spanish. parse gives the shared reader the sign tables, the scale
 * words and two callbacks: with_scale for amounts such as "2,5 millones", and speak_amount for
 * plain ones, which splits the number into whole and minor units and leaves the wording to
 * format_amount. Both callbacks strip group points first. shorten_uno is also used by the measure
 * class, so a change to it affects units as well as currencies.
 */
#include "textnorm/tn/es/money.h"

#include "textnorm/tn/es/number_words.h"
#include "group_points.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/money_reader.h"

#include <array>

namespace textnorm::tn::es::money {

namespace {

constexpr CurrencyWords kDollar{"dólar", "dólares", "centavo", "centavos", false};
constexpr CurrencyWords kEuro{"euro", "euros", "céntimo", "céntimos", false};
// The true flag marks the unit as feminine, so format_amount says "una libra" where the other
// currencies take "un".
constexpr CurrencyWords kPound{"libra", "libras", "penique", "peniques", true};
constexpr CurrencyWords kYen{"yen", "yenes", "sen", "sen", false};

using Sign = CurrencySign<CurrencyWords>;

// Behind the amount, as many writers put them ("40 $", "5 £").
constexpr std::array<Sign, 8> kSignsBehind{{
    {"\u20AC", &kEuro}, {"EUR", &kEuro}, {"$", &kDollar}, {"USD", &kDollar},
    {"\u00A3", &kPound}, {"GBP", &kPound}, {"\u00A5", &kYen}, {"JPY", &kYen},
}};

constexpr std::array<Sign, 4> kSigns{{
    {"$", &kDollar},
    {"\u20AC", &kEuro},
    {"\u00A3", &kPound},
    {"\u00A5", &kYen},
}};

// Tested in this order: "mil millones" before "millones", plurals first.
constexpr std::array<std::string_view, 6> kScales{
    "billones", "billón", "mil millones", "millones", "millón", "mil",
};

std::optional<std::string> with_scale(std::string_view number, std::string_view scale,
                                      const CurrencyWords& currency) {
    static constexpr ScaledAmountWords kScaled{
        .number_to_words = number_to_words,
        .spell_digits = spell_digits,
        .decimal_word = "coma",
        .scale_joiner = " de ",
    };
    const auto ungrouped = without_group_points(number);
    // The view points into ungrouped when there is one, so ungrouped must outlive this call.
    return speak_scaled_amount(ungrouped ? std::string_view(*ungrouped) : number, scale, currency.units, kScaled);
}

}  // namespace

// Shortens a final "uno" as Spanish does before a masculine noun: "treinta y uno" gives "treinta y
// un", and "veintiuno" loses three letters and gains "ún" to give "veintiún". Other words come
// back unchanged.
std::string shorten_uno(const std::string& words) {
    if (words == "uno") return "un";
    if (words.ends_with(" uno")) return words.substr(0, words.size() - 4) + " un";
    if (words.ends_with("iuno")) return words.substr(0, words.size() - 3) + "ún";
    return words;
}

std::optional<std::string> speak_amount(std::string_view number, const CurrencyWords& currency) {
    const auto ungrouped = without_group_points(number);
    const auto amount = read_whole_and_cents(ungrouped ? std::string_view(*ungrouped) : number);
    if (!amount) return std::nullopt;
    return format_amount(amount->whole, amount->cents, currency);
}

std::string format_amount(std::int64_t whole, std::int64_t minor, const CurrencyWords& currency) {
    const std::string_view minor_unit = minor == 1 ? currency.minor_unit : currency.minor_units;
    // Zero whole units are left out when there are minor ones: 0 and 50 in dollars give "cincuenta
    // centavos", 0 and 0 give "cero dólares". Returning here also keeps zero away from the test
    // for whole millions below, which it would pass.
    if (whole == 0) {
        if (minor != 0) return shorten_uno(number_to_words(minor)) + " " + std::string(minor_unit);
        return "cero " + std::string(currency.units);
    }
    std::string out;
    if (currency.feminine && whole == 1) {
        out = "una";
    } else if (currency.feminine) {
        out = number_to_words(whole);
    } else {
        out = shorten_uno(number_to_words(whole));
    }
    // "dos millones de euros": a count that ends in millón or billón takes "de".
    if (whole % 1'000'000 == 0) out += " de";
    out += ' ';
    out += whole == 1 ? currency.unit : currency.units;
    // One euro and one cent gives "un euro con un céntimo"; zero minor units are not spoken.
    if (minor != 0) {
        out += " con ";
        out += shorten_uno(number_to_words(minor));
        out += ' ';
        out += minor_unit;
    }
    return out;
}

const std::array<std::string_view, 10> CURRENCY_WORDS{
    "euro", "euros", "peso", "pesos", "d\u00F3lar", "d\u00F3lares", "libra", "libras", "yen", "yenes",
};

bool currency_word(std::string_view word) {
    if (word.empty()) return false;
    for (const std::string_view name : CURRENCY_WORDS) {
        // Setting bit 0x20 lowers an ASCII capital, so "Euros" matches as well as "euros"; the
        // remaining letters must match exactly. The length is checked before the first character
        // is read.
        if (word.size() < name.size() || (word[0] | 0x20) != name[0] || word.substr(1, name.size() - 1) != name.substr(1)) {
            continue;
        }
        const std::string_view rest = word.substr(name.size());
        // "euros," is accepted because only punctuation follows the name. Against the entry "euro"
        // the rest is "s,", which fails, and the loop goes on to "euros"; that is why both forms
        // are listed.
        if (rest.empty() || rest.find_first_not_of(".,;:!?)") == std::string_view::npos) return true;
    }
    return false;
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

}  // namespace textnorm::tn::es::money
