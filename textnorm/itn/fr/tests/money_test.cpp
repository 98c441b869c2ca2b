/*
 * Checks money::parse on amounts with a currency and money::parse_amount on the number by itself.
 * The tables fix how major and minor units join into one decimal amount, and which combinations
 * are declined.
 */
#include "golden.h"
#include "textnorm/itn/fr/money.h"

namespace money = textnorm::itn::fr::money;

namespace itn_fr_money_test {

// Minor units fill two decimals: "deux euros et un centime" is 2 and 01, so "2,01 €", and "trois
// pence" alone is "0,03 £". A spoken decimal keeps its own length, as "2,5 €" shows. After
// millions or milliards the currency stays in words, with the apostrophe as it came in.
constexpr frtest::Case kCases[] = {
    {"douze euros", "12 €"},
    {"un euro", "1 €"},
    {"mille euros", "1 000 €"},
    {"zéro euro", "0 €"},
    {"Douze Euros", "12 €"},
    {"douze euros et cinquante centimes", "12,50 €"},
    {"deux euros et un centime", "2,01 €"},
    {"douze euros et cinq", "12,05 €"},
    {"un euro cinquante", "1,50 €"},
    {"douze euros cinquante", "12,50 €"},
    {"cinquante centimes", "0,50 €"},
    {"un centime", "0,01 €"},
    {"cent cinquante centimes", std::nullopt},
    {"trois pence", "0,03 £"},
    {"vingt dollars", "20 $"},
    {"deux dollars et cinquante", "2,50 $"},
    {"dix livres", "10 £"},
    {"cinq francs suisses", "5 CHF"},
    {"un franc suisse", "1 CHF"},
    {"mille wons", "1 000 ₩"},
    {"cent yens", "100 ¥"},
    {"deux virgule cinq euros", "2,5 €"},
    {"deux millions d'euros", "2 millions d'euros"},
    {"deux-millions d'euros", "2 millions d'euros"},
    {"deux virgule cinq milliards de dollars", "2,5 milliards de dollars"},
    {"un million d’euros", "1 million d’euros"},
    {"beaucoup millions d'euros", std::nullopt},
    {"euros", std::nullopt},
    {"beaucoup d'euros", std::nullopt},
    {"bonjour euros", std::nullopt},
    // A minor amount is a whole number of cents.
    {"douze euros et cent centimes", std::nullopt},
    {"douze euros et mille", std::nullopt},
    {"deux virgule cinq euros et dix centimes", std::nullopt},
};

TEST(FrMoney, GoldenTable) {
    frtest::expect_cases(money::parse, kCases);
}

TEST(FrMoney, ParseAmount) {
    // In the French long scale a trillion is 10^18, so "dix trillions" is 10^19, while a signed
    // 64-bit integer ends near 9.22 × 10^18.
    const frtest::Case cases[] = {
        {"un", "1"},
        {" Zéro ", "0"},
        {"mille deux cent trente-quatre", "1 234"},
        {"un million deux cent trente-quatre mille cinq cent soixante-sept", "1 234 567"},
        {"deux virgule cinq", "2,5"},
        {"", std::nullopt},
        {"beaucoup", std::nullopt},
        {"dix trillions", std::nullopt},  // past 64 bits
    };
    frtest::expect_cases(money::parse_amount, cases);
}

}  // namespace itn_fr_money_test
