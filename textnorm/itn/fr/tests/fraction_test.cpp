/*
 * Feeds spoken French fractions to fraction::parse through the shared table check and compares the
 * result with the listed text, or expects a refusal where none is listed. Accepted readings stand
 * next to near misses, so a looser or stricter match on word endings shows up.
 */
#include "golden.h"
#include "textnorm/itn/fr/fraction.h"

namespace fraction = textnorm::itn::fr::fraction;

namespace itn_fr_fraction_test {

// Fractions are not reduced: "deux quarts" stays 2/4. Number agreement counts, since "trois quart"
// without its s is declined.
constexpr frtest::Case kCases[] = {
    {"demi", "1/2"},
    {"un demi", "1/2"},
    {"une demie", std::nullopt},
    {"un quart", "1/4"},
    {"trois quarts", "3/4"},
    {"trois quart", std::nullopt},
    {"deux quart", std::nullopt},
    {"deux quarts", "2/4"},
    {"deux tiers", "2/3"},
    {"un tiers", "1/3"},
    {"cinq centièmes", "5/100"},
    {"un centième", "1/100"},
    {"deux centièmes", "2/100"},
    {"deux dix-septièmes", "2/17"},
    {"un quatre-vingt-dixième", "1/90"},
    {"trois cinquièmes", "3/5"},
    {"deux troisièmes", std::nullopt},
    {"deux et demi", "2 1/2"},
    {"un et demi", "1 1/2"},
    {"une et trois quarts", "1 3/4"},
    {"deux et trois quarts", "2 3/4"},
    {"Deux Et Trois Quarts", "2 3/4"},
    {"deux et trois", std::nullopt},
    {"quarts", std::nullopt},
    {"deux tierss", std::nullopt},
    {"", std::nullopt},
};

TEST(FrFraction, GoldenTable) {
    frtest::expect_cases(fraction::parse, kCases);
}

}  // namespace itn_fr_fraction_test
