/*
 * Checks how spoken amounts become a currency symbol and a number, with or without cents. The
 * tables run through money::parse, and the last test calls the individual patterns directly, so a
 * failure there points at one pattern rather than at the way parse combines them.
 */
#include "textnorm/itn/es/money.h"

#include "textnorm/testing/Golden.h"

namespace money = textnorm::itn::es::money;
using textnorm::test_support::OptionalGolden;

namespace {

// "mil" is multiplied out but "millón" and "millones" stay words, so "mil millones de dólares" is
// "$1000 millones". Cents take two places after a comma: "cinco centavos" is ,05. A spoken "punto"
// keeps its point and its digits, as in 2.20. The longer currency name has to win, or "pesos
// mexicanos" would be written with the plain "$".
TEST(EsMoneyParse, GoldenTable) {
    const OptionalGolden cases[] = {
        {"dólares", std::nullopt},
        {"cinco", std::nullopt},
        {"cinco dólares", "$5"},
        {"un dólar", "$1"},
        {"cinco pesos mexicanos", "Mex$5"},
        {"cinco pesos", "$5"},
        {"diez dólares estadounidenses", "US$10"},
        {"tres quetzales", "q3"},
        {"cien pesetas", "₧100"},
        {"mil dólares", "$1000"},
        {"dos mil quinientos euros", "€2500"},
        {"un millón de dólares", "$1 millón"},
        {"tres millones de euros", "€3 millones"},
        {"dos punto cinco millones de euros", "€2.5 millones"},
        {"dos punto veinte millones de pesos", "$2.20 millones"},
        {"mil millones de dólares", "$1000 millones"},
        {"cinco dólares y cincuenta centavos", "$5,50"},
        {"un dólar con cinco centavos", "$1,05"},
        {"veinte euros con cincuenta céntimos", "€20,50"},
        {"dos mil dólares con cincuenta centavos", "$2000,50"},
        {"cinco dólares cincuenta", "$5,50"},
        {"cinco dólares con cincuenta", "$5,50"},
        {"cincuenta centavos", "$0,50"},
        {"veinte céntimos", "€0,20"},
        {"cinco chones", "₩0,05"},
        {"cinco dólares y diez dólares", "$5 y 10"},
        {"cinco euros y medio", std::nullopt},
        {"Cinco Dólares", "$5"},
        {"muchos dólares", std::nullopt},
    };
    textnorm::test_support::expect_table(money::parse, cases);
}

// A cent value of 100 or more is no amount with cents: the phrase is left alone
// instead of being written as "$5,150".
TEST(EsMoneyParse, HundredCentsOrMoreIsDeclined) {
    // The rows sit on both sides of the limit: 99 is written, while "cien chones", exactly 100, is
    // declined. The limit holds with "con", without it, and for cents alone.
    const OptionalGolden cases[] = {
        {"cinco dólares ciento cincuenta", std::nullopt},
        {"cinco dólares con ciento cincuenta centavos", std::nullopt},
        {"cinco dólares con ciento cincuenta", std::nullopt},
        {"ciento cincuenta centavos", std::nullopt},
        {"cien chones", std::nullopt},
        {"cinco dólares noventa y nueve", "$5,99"},
        {"noventa y nueve centavos", "$0,99"},
    };
    textnorm::test_support::expect_table(money::parse, cases);
}

// amount_con_cents needs the "con" part and returns nothing for "cinco euros", which leaves that
// phrase to another pattern. With cents alone, the cent word decides the symbol: "centavo" gives
// "$" and "chon" gives "₩", and one of them is padded to 0,01.
TEST(EsMoneyFallbacks, EachPatternAlone) {
    EXPECT_EQ(money::amount_con_cents("cinco euros con diez"), "€5,10");
    EXPECT_EQ(money::amount_con_cents("cinco euros"), std::nullopt);
    EXPECT_EQ(money::amount_with_currency("cinco yenes"), "¥5");
    EXPECT_EQ(money::amount_with_currency("yenes"), std::nullopt);
    EXPECT_EQ(money::cents_only("un centavo"), "$0,01");
    EXPECT_EQ(money::cents_with_currency("un chon"), "₩0,01");
    EXPECT_EQ(money::CURRENCIES().size(), 10u);
}

}  // namespace
