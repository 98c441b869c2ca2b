/*
 * Checks the Spanish telephone converter on spoken digit strings, covering grouping, country
 * codes, extensions and input it must decline, and then calls its two digit helpers directly.
 */
#include "textnorm/itn/es/telephone.h"

#include "textnorm/testing/Golden.h"

namespace telephone = textnorm::itn::es::telephone;
using textnorm::test_support::OptionalGolden;

namespace {

TEST(EsTelephoneParse, GoldenTable) {
    // Grouping follows the digit count: 6 stay together, 7 split 3-4, 8 split 4-4, 9 split 3-3-3
    // and 10 split 3-3-4. "más treinta y cuatro" is code 34 when more digits follow; alone it
    // becomes code 30 and number 4, so that a number is left after the code.
    const OptionalGolden cases[] = {
        {"seis uno dos tres cuatro cinco seis siete ocho", "612-345-678"},
        {"seis uno dos tres cuatro cinco seis siete ocho nueve", "612-345-6789"},
        {"doce treinta y cuatro cincuenta y seis", "123456"},
        {"triple cinco uno dos tres cuatro", "555-1234"},
        {"más treinta y cuatro seis uno dos tres cuatro cinco seis siete ocho", "+34-612-345-678"},
        {"más tres cuatro seis uno dos", "+3-4612"},
        {"cinco cinco cinco uno dos tres cuatro extensión doce", "555-1234 ext. 12"},
        {"cinco cinco cinco uno dos tres cuatro cinco", "5551-2345"},
        {"cinco y dos", std::nullopt},
        {"cien dos", std::nullopt},
        {"cinco", std::nullopt},
        {"extensión doce", std::nullopt},
        {"más", std::nullopt},
        {"más treinta y cuatro", "+30-4"},
        {"uno dos extensión tres extensión cuatro", std::nullopt},
        {"uno dos extensión nada", std::nullopt},
        {"uno y", std::nullopt},
    };
    textnorm::test_support::expect_table(telephone::parse, cases);
}

TEST(EsTelephoneDigits, WritesOneDigitPerValue) {
    EXPECT_EQ(telephone::digits_to_string({5, 5, 0}), "550");
    EXPECT_EQ(telephone::digits_to_string({}), "");
    EXPECT_EQ(telephone::digit_word_value("una"), 1);
    EXPECT_FALSE(telephone::digit_word_value("diez").has_value());
}

}  // namespace
