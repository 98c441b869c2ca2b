/*
 * Checks the French decimal reader: numbers with "virgule", numbers followed by a scale word, and
 * the helper that values the integer part.
 */
#include "golden.h"
#include "textnorm/itn/fr/decimal.h"

#include <string>

namespace decimal = textnorm::itn::fr::decimal;

namespace itn_fr_decimal_test {

// Decimals are grouped in threes from the comma, as in 3,141 59. A scale word keeps the speaker's
// capitals and is not multiplied out. Without "virgule", "mille" does not count as a scale word,
// so "deux mille" is refused while "deux virgule cinq mille" reads.
constexpr frtest::Case kCases[] = {
    {"trois virgule quatorze", "3,14"},
    {"zéro virgule cinq", "0,5"},
    {"zero virgule cinq", "0,5"},
    {"moins deux virgule cinq", "-2,5"},
    {"trois virgule un quatre un cinq neuf", "3,141 59"},
    {"deux virgule vingt-cinq", "2,25"},
    {"un virgule cent", "1,100"},
    {"mille deux cent virgule cinq", "1 200,5"},
    {"un million virgule deux", "1 000 000,2"},
    {"virgule cinq", ",5"},
    {"moins virgule cinq", "-,5"},
    {"deux virgule cinq millions", "2,5 millions"},
    {"un virgule deux Milliard", "1,2 Milliard"},
    {"trois millions", "3 millions"},
    {"Trois MILLIONS", "3 MILLIONS"},
    {"deuxmillions", "2 millions"},
    {"deux mille", std::nullopt},
    {"deux virgule cinq mille", "2,5 mille"},
    {"mille millions", "1000 millions"},
    {"mille", std::nullopt},
    {"millions", std::nullopt},
    {"deux mille vingt", std::nullopt},
    {"deux virgule", std::nullopt},
    {"virgule", std::nullopt},
    {"deux virgule cinq virgule trois", std::nullopt},
    {"trois virgule xyz", std::nullopt},
    {"trois", std::nullopt},
    {"", std::nullopt},
};

TEST(FrDecimal, GoldenTable) {
    frtest::expect_cases(decimal::parse, kCases);
}

TEST(FrDecimal, IntegerValue) {
    // Spaces, capitals and the accent are accepted, and zero is a real value here, distinct from
    // the empty result for blank text.
    EXPECT_EQ(decimal::integer_value(" Zéro "), 0);
    EXPECT_EQ(decimal::integer_value("mille deux cent"), 1200);
    EXPECT_FALSE(decimal::integer_value("  ").has_value());
    EXPECT_FALSE(decimal::integer_value("bonjour").has_value());
    // 10^19 does not fit in 64 bits: no value rather than a wrapped one.
    EXPECT_FALSE(decimal::integer_value("dix trillions").has_value());
    EXPECT_FALSE(decimal::parse("dix trillions virgule cinq").has_value());
    // 9 x 10^18 lies just under the signed 64-bit maximum of about 9.22 x 10^18.
    EXPECT_EQ(decimal::integer_value("neuf trillions"), 9000000000000000000LL);
}

}  // namespace itn_fr_decimal_test
