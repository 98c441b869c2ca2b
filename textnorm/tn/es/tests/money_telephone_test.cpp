/*
 * Checks Spanish amounts of money and telephone numbers, two classes that both have to decide what
 * a full stop between digits means. In money it may group thousands or mark decimals; in telephone
 * numbers it may split digit groups, unless the digits look like a grouped number. The tables fix
 * these choices row by row, with std::nullopt for text the parser must leave alone.
 */
#include "textnorm/tn/es/money.h"
#include "textnorm/tn/es/telephone.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::es {
namespace {

using test_support::OptionalGolden;

// Zero units are left out when there are cents, so 0,01 is "un céntimo", but a plain 0 is still
// said. One fraction digit counts tenths: 2,5 gives fifty cents. The twenty-digit yen amount is
// beyond a signed 64-bit integer and must be declined.
TEST(SpanishMoney, WholeAndMinorUnits) {
    const OptionalGolden rows[] = {
        {"$21", "veintiún dólares"},
        {"$31", "treinta y un dólares"},
        {"$1", "un dólar"},
        {"$1,21", "un dólar con veintiún centavos"},
        {"\u00A31", "una libra"},
        {"\u00A321", "veintiuno libras"},
        {"\u00A31,01", "una libra con un penique"},
        {"\u20AC0,01", "un céntimo"},
        {"\u20AC0", "cero euros"},
        {"\u20AC2,5", "dos euros con cincuenta céntimos"},
        {"5 \u20AC", "cinco euros"},
        {"5 EUR", "cinco euros"},
        {"\u00A5100", "cien yenes"},
        {"\u20AC5.", "cinco euros"},
        {"\u20AC5..", std::nullopt},
        {"$", std::nullopt},
        {"$abc", std::nullopt},
        {"\u20AC-5", std::nullopt},
        {"\u00A512345678901234567890", std::nullopt},
        {"5 eur", std::nullopt},
    };
    test_support::expect_table(money::parse, rows);
}

// Three digits after a lone full stop make a group, as in 1.234, while two make cents, as in 2.50.
// With both marks present, the last one is the decimal mark.
TEST(SpanishMoney, ThousandsSeparatorsAreNotDecimalMarks) {
    const OptionalGolden rows[] = {
        {"\u20AC1.234", "mil doscientos treinta y cuatro euros"},
        {"\u20AC1.234,56", "mil doscientos treinta y cuatro euros con cincuenta y seis céntimos"},
        {"\u20AC1 234", "mil doscientos treinta y cuatro euros"},
        {"$1.021.000", "un millón veintiuno mil dólares"},
        {"$2.50", "dos dólares con cincuenta centavos"},
    };
    test_support::expect_table(money::parse, rows);
}

// Before a scale word the fraction is read as digits after "coma", not as cents: 2,5 is "dos coma
// cinco". A full stop at the end is declined here, although "€5." is accepted without a scale
// word.
TEST(SpanishMoney, ScaleWords) {
    const OptionalGolden rows[] = {
        {"$5 millones", "cinco millones de dólares"},
        {"$1 millón", "uno millón de dólares"},
        {"\u20AC2,5 mil millones", "dos coma cinco mil millones de euros"},
        {"$5 mil", "cinco mil de dólares"},
        {"\u20AC5 millones.", std::nullopt},
        {"\u20AC,5 millones", std::nullopt},
    };
    test_support::expect_table(money::parse, rows);
}

// Only an "uno" at the very end is shortened, and "veintiuno" gains an accent when it loses its
// last letter.
TEST(SpanishMoney, ShortenUno) {
    EXPECT_EQ(money::shorten_uno("uno"), "un");
    EXPECT_EQ(money::shorten_uno("treinta y uno"), "treinta y un");
    EXPECT_EQ(money::shorten_uno("veintiuno"), "veintiún");
    EXPECT_EQ(money::shorten_uno("dos"), "dos");
    EXPECT_EQ(money::shorten_uno("un millón uno"), "un millón un");
}

TEST(SpanishTelephone, GroupsSaidDigitByDigit) {
    const OptionalGolden rows[] = {
        {"+34 91 123 45 67", "más tres cuatro, nueve uno, uno dos tres, cuatro cinco, seis siete"},
        {"91-123-4567", "nueve uno, uno dos tres, cuatro cinco seis siete"},
        {"12-34-56", std::nullopt},
        {"1234567", std::nullopt},
        // Thousands grouped by full stops are a number, not digit groups.
        {"1.000.000", std::nullopt},
        {"12.345.678", std::nullopt},
        {"91.123.45.67", "nueve uno, uno dos tres, cuatro cinco, seis siete"},
        {"91 123 456a", std::nullopt},
        {"(91) 123 4567", "nueve uno, uno dos tres, cuatro cinco seis siete"},
        {". 91 123 45 67", std::nullopt},
        {"- 91 123 45 67", std::nullopt},
    };
    test_support::expect_table(telephone::parse, rows);
    // The vector compares string views by their text, so the check does not depend on where the
    // words are stored.
    const std::vector<std::string_view> expected{"cero", "nueve"};
    EXPECT_EQ(telephone::digit_words("(0) 9"), expected);
}

// After a word that announces it, a number grouped by full stops is a
// telephone number too; the word stays as written.
TEST(SpanishTelephone, AfterAWordThatAnnouncesIt) {
    // The same 612.345.678 is accepted after "teléfono" and declined after "número", so the
    // announcing word decides. An initial capital is fine, all capitals are not.
    const OptionalGolden rows[] = {
        {"teléfono 612.345.678", "teléfono seis uno dos, tres cuatro cinco, seis siete ocho"},
        {"Tel.: 915 123 456", "Tel.: nueve uno cinco, uno dos tres, cuatro cinco seis"},
        {"Móvil 654.321.987", "Móvil seis cinco cuatro, tres dos uno, nueve ocho siete"},
        {"fax: +34 91 123 45 67", "fax: más tres cuatro, nueve uno, uno dos tres, cuatro cinco, seis siete"},
        {"teléfono 612345", std::nullopt},
        {"número 612.345.678", std::nullopt},
        {"TELÉFONO 612.345.678", std::nullopt},
        {"teléfono", std::nullopt},
    };
    test_support::expect_table(telephone::parse_after_word, rows);
}

}  // namespace
}  // namespace textnorm::tn::es
