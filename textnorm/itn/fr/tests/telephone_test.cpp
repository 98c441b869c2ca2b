/*
 * Checks telephone::parse, which joins spoken numbers into one run of digits and writes it in
 * pairs, and telephone::digit_value, which reads a single digit word.
 */
#include "golden.h"
#include "textnorm/itn/fr/telephone.h"

#include <string>

namespace telephone = textnorm::itn::fr::telephone;

namespace itn_fr_telephone_test {

// "triple sept un deux trois" gives 777123, written "77 71 23"; with an odd count the last digit
// stands alone. Nine digits starting with 6 get a leading 0. Five digits are too few, and "double"
// needs a digit after it.
constexpr frtest::Case kCases[] = {
    {"zéro six douze trente-quatre cinquante-six soixante-dix-huit", "06 12 34 56 78"},
    {"six douze trente-quatre cinquante-six soixante-dix-huit", "06 12 34 56 78"},
    {"Zéro Six Douze Trente-Quatre Cinquante-Six Soixante-Dix-Huit", "06 12 34 56 78"},
    {"zéro un double deux trois quatre cinq six", "01 22 34 56"},
    {"triple sept un deux trois", "77 71 23"},
    {"un deux trois quatre cinq six sept", "12 34 56 7"},
    {"soixante dix quatre-vingt-dix-neuf", "60 10 99"},
    {"un deux trois quatre cinq", std::nullopt},
    {"cent deux trois quatre cinq six", std::nullopt},
    {"un deux trois quatre cinq double", std::nullopt},
    {"double bonjour un deux trois quatre cinq six", std::nullopt},
    {"", std::nullopt},
};

TEST(FrTelephone, GoldenTable) {
    frtest::expect_cases(telephone::parse, kCases);
}

TEST(FrTelephone, DigitValue) {
    EXPECT_EQ(telephone::digit_value("zéro"), 0);
    EXPECT_EQ(telephone::digit_value("une"), 1);
    EXPECT_EQ(telephone::digit_value("neuf"), 9);
    EXPECT_FALSE(telephone::digit_value("dix").has_value());
    // Lower case is required here, although parse accepts capitals.
    EXPECT_FALSE(telephone::digit_value("Neuf").has_value());
}

TEST(FrTelephone, LongNumbersHaveNoUpperLimit) {
    std::string spoken;
    std::string written;
    for (int i = 0; i < 1000; ++i) {
        spoken += "douze ";
        written += i == 0 ? "12" : " 12";
    }
    // A thousand times "douze" makes 2000 digits, all of them kept.
    EXPECT_EQ(telephone::parse(spoken), written);
}

}  // namespace itn_fr_telephone_test
