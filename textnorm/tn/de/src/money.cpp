/*
 * Says amounts of money in German, with the currency sign or code on either side of the number.
 * parse gives the shared read_money two sign tables and two callbacks: with_scale words amounts
 * with a scale such as "Million", and speak_amount splits the others into whole units and cents
 * for format_amount. Each sign points to one of four static word sets, which settle the nouns.
 */
#include "textnorm/tn/de/money.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/money_reader.h"

#include <array>

namespace textnorm::tn::de::money {

namespace {

// The closing false is the minor_alone flag that format_amount tests: 0 and 50 give "null Dollar
// und fünfzig Cent", not "fünfzig Cent".
constexpr CurrencyWords kDollar{"Dollar", "Dollar", "Cent", "Cent", false};
constexpr CurrencyWords kEuro{"Euro", "Euro", "Cent", "Cent"};
constexpr CurrencyWords kPound{"Pfund", "Pfund", "Penny", "Pence"};
constexpr CurrencyWords kYen{"Yen", "Yen", "Sen", "Sen"};

using Sign = CurrencySign<CurrencyWords>;

// Behind the amount, as many writers put them ("40 $", "5 £").
constexpr std::array<Sign, 8> kSignsBehind{{
    {"\u20AC", &kEuro}, {"EUR", &kEuro}, {"$", &kDollar}, {"USD", &kDollar},
    {"\u00A3", &kPound}, {"GBP", &kPound}, {"\u00A5", &kYen}, {"JPY", &kYen},
}};

// Signs that may open an amount; letter codes such as "EUR" are listed only behind it. parse and
// reach share this table, so a sign added here counts for both.
constexpr std::array<Sign, 4> kSigns{{
    {"$", &kDollar},
    {"\u20AC", &kEuro},
    {"\u00A3", &kPound},
    {"\u00A5", &kYen},
}};

std::optional<std::string> with_scale(std::string_view number, std::string_view scale,
                                      const CurrencyWords& currency) {
    static constexpr ScaledAmountWords kScaled{
        .number_to_words = number_to_words,
        .spell_digits = spell_digits,
        .decimal_word = "Komma",
        .scale_joiner = " ",
    };
    // The special case needs exactly "1" as its number; "1,0" or "1 tausend" goes on to the
    // general reading below.
    const std::string said = scale_word(scale);
    // The scale nouns are feminine: "eine Million Euro".
    if (text::trim(number) == "1" && said != "tausend") return "eine " + said + " " + std::string(currency.units);
    return speak_scaled_amount(number, said, currency.units, kScaled);
}

}  // namespace

std::optional<std::string> speak_amount(std::string_view number, const CurrencyWords& currency) {
    const auto amount = read_whole_and_cents(number);
    if (!amount) return std::nullopt;
    return format_amount(amount->whole, amount->cents, currency);
}

// Each part picks its own singular: 1 and 1 in pounds give "ein Pfund und ein Penny", 3 and 20 in
// euros "drei Euro und zwanzig Cent".
std::string format_amount(std::int64_t whole, std::int64_t minor, const CurrencyWords& currency) {
    // One of a unit is "ein" before it, as in "ein Euro", "ein Cent".
    const auto count = [](std::int64_t n) { return n == 1 ? std::string("ein") : number_to_words(n); };
    const std::string_view minor_unit = minor == 1 ? currency.minor_unit : currency.minor_units;
    // An amount of zero must still say something, so 0 and 0 give "null Euro". Cents stand alone
    // only where the currency allows it; otherwise the code below says the "null" too.
    if (whole == 0 && (minor == 0 || currency.minor_alone)) {
        if (minor != 0) return count(minor) + " " + std::string(minor_unit);
        return "null " + std::string(currency.units);
    }
    std::string out = whole == 0 ? std::string("null") : count(whole);
    out += ' ';
    out += whole == 1 ? currency.unit : currency.units;
    if (minor != 0) {
        out += " und ";
        out += count(minor);
        out += ' ';
        out += minor_unit;
    }
    return out;
}

std::optional<std::string> parse(std::string_view span) {
    // Built once, on the first call, and only read afterwards, so calls from several threads can
    // share it.
    static const MoneyWords<CurrencyWords> kWords{
        .before = kSigns,
        .after = kSignsBehind,
        .scales = SCALE_WORDS,
        .with_scale = with_scale,
        .amount = speak_amount,
    };
    return read_money(span, kWords);
}

std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return sign_first_or_number_then_unit(tokens, start, last, kSigns);
}

}  // namespace textnorm::tn::de::money
