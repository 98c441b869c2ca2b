/*
 * Checks the German money and telephone converters against exact written output. Each table row
 * pairs a spoken phrase with the string expected for it, and std::nullopt marks a phrase the
 * converter must decline. The tables go through the shared expect_table helper together with the
 * parse function under test, while the smaller money helpers are called directly. The tests share
 * no state, so they can run in any order.
 */
#include "textnorm/testing/Golden.h"
#include "textnorm/itn/de/money.h"
#include "textnorm/itn/de/telephone.h"

namespace de = textnorm::itn::de;
using textnorm::test_support::OptionalGolden;

namespace {

TEST(DeMoney, GoldenTable) {
    // Cents below 100 are padded to two digits, so "fünf cent" gives €0,05, but digits spoken
    // after "komma" are kept as they are: "fünf komma fünf euro" gives €5,5. With "und", 150 cents
    // cannot join the $5 and stay a separate amount in words.
    const OptionalGolden rows[] = {
        {"zwanzig euro", "€20"},
        {"zwanzig euros", "€20"},
        {"ein pfund", "£1"},
        {"drei dollars", "$3"},
        {"hundertfünfzig euro", "€150"},
        {"hundert euro", std::nullopt},
        {"euro", std::nullopt},
        {"zwanzigeuro", std::nullopt},
        {"fünf euro zwanzig", "€5,20"},
        {"fünf euro und zwanzig cent", "€5,20"},
        {"ein dollar und fünf cent", "$1,05"},
        {"zwei pfund und drei pence", "£2,03"},
        {"fünf dollar und hundertfünfzig cent", "$5 und 150 cent"},
        {"fünf euro zwanzig cent", "€5,20"},
        {"fünf cent", "€0,05"},
        {"fünf cents", "€0,05"},
        {"zwei pence", "£0,02"},
        {"fünfzig pence", "£0,50"},
        {"zweihundert cent", "200 cent"},
        {"fünf komma fünf null euro", "€5,50"},
        {"fünf komma fünf euro", "€5,5"},
        {"fünf komma zwanzig euro", std::nullopt},
        {"zwei millionen euro", "€2 millionen"},
        {"fünf millionen dollar", "$5 millionen"},
        {"zwei komma fünf millionen euro", "€2,5 millionen"},
        {"millionen euro", std::nullopt},
        {"Zwanzig Euro", "€20"},
        {"drei äpfel", std::nullopt},
    };
    textnorm::test_support::expect_table(de::money::parse, rows);
}

// A cent value of 100 or more cannot follow the decimal comma.
TEST(DeMoney, CentsOfHundredOrMoreStayUnconverted) {
    // 99 is the largest value that fits two decimal places. Without "und" there is no separate
    // second amount to fall back on, so 100 or 150 declines the whole phrase.
    const OptionalGolden rows[] = {
        {"fünf euro hundertfünfzig", std::nullopt},
        {"fünf euro hundert cent", std::nullopt},
        {"fünf euro hundertfünfzig cent", std::nullopt},
        {"zwei dollar einhundert", std::nullopt},
        {"fünf euro neunundneunzig", "€5,99"},
        {"fünf euro neunundneunzig cent", "€5,99"},
    };
    textnorm::test_support::expect_table(de::money::parse, rows);
}

TEST(DeMoney, Helpers) {
    EXPECT_EQ(de::money::currency_amount("zwanzig dollar"), "$20");
    EXPECT_EQ(de::money::currency_amount("dollar"), std::nullopt);
    EXPECT_EQ(de::money::subunit_amount("zweihundert cents"), "200 cents");
    EXPECT_EQ(de::money::subunit_amount("ein penny"), "£0,01");
    // Each word must give exactly one digit: 5, 0, 1 join to "501", while "zehn" would add two and
    // fails the whole text. Blank input gives nothing, not an empty string.
    EXPECT_EQ(de::money::digits_from_words("fünf null ein"), "501");
    EXPECT_EQ(de::money::digits_from_words("fünf zehn"), std::nullopt);
    EXPECT_EQ(de::money::digits_from_words("  "), std::nullopt);
}

TEST(DeTelephone, GoldenTable) {
    // The digit count picks the grouping: 7 digits split 3-4, 8 split 4-4 and 9 split 4-5. From 10
    // on, the first four go in parentheses, so 0301234567 becomes (0301) 234-567. One word that is
    // no digit word, such as "zwölf" or "zwo", declines the whole number.
    const OptionalGolden rows[] = {
        {"drei null eins zwei drei vier", std::nullopt},
        // Fewer digits from a zero are a code, its zeros kept.
        {"null drei null eins zwei drei", "030123"},
        {"null sieben", "07"},
        {"null", std::nullopt},
        {"null drei null eins zwei drei vier", "030-1234"},
        {"eins zwei drei vier fünf sechs sieben acht", "1234-5678"},
        {"eins zwei drei vier fünf sechs sieben acht neun", "1234-56789"},
        {"null drei null eins zwei drei vier fünf sechs sieben", "(0301) 234-567"},
        {"null drei null eins zwei drei vier fünf sechs sieben acht", "(0301) 234-5678"},
        {"null drei null eins zwei drei vier fünf sechs sieben acht neun", "(0301) 2345-6789"},
        {"null drei null eins zwei drei vier fünf sechs sieben acht neun null",
         "(0301) 2345-67890"},
        {"null drei null eins zwölf drei vier", std::nullopt},
        {"null drei null eins zwo drei vier", std::nullopt},
        {"eine zwei drei vier fünf sechs sieben", "123-4567"},
        {"Null Drei Null Eins Zwei Drei Vier", "030-1234"},
    };
    textnorm::test_support::expect_table(de::telephone::parse, rows);
}

}  // namespace
