/*
 * Checks ordinal::parse, which writes an ordinal as digits with a raised ending, or as a Roman
 * numeral before "siècle", and ordinal::stem_to_cardinal, which turns the stem of an ordinal back
 * into number words. The last test fixes the upper limits of both written forms.
 */
#include "golden.h"
#include "textnorm/itn/fr/ordinal.h"

#include <string>

namespace ordinal = textnorm::itn::fr::ordinal;

namespace itn_fr_ordinal_test {

// Ordinals are not grouped by thousands, so "deux millionième" is 2 × 1000000, written "2000000ᵉ".
// The plural s is raised along with the ending.
constexpr frtest::Case kCases[] = {
    {"premier", "1ᵉʳ"},
    {"Premiers", "1ᵉʳˢ"},
    {"première", "1ʳᵉ"},
    {"premières", "1ʳᵉˢ"},
    {"second", "2ᵈ"},
    {"seconds", "2ᵈˢ"},
    {"seconde", "2ᵈᵉ"},
    {"secondes", "2ᵈᵉˢ"},
    {"-seconde", "2ᵈᵉ"},
    {"deuxième", "2ᵉ"},
    {"troisièmes", "3ᵉˢ"},
    {"quatrième", "4ᵉ"},
    {"cinquième", "5ᵉ"},
    {"neuvième", "9ᵉ"},
    {"onzième", "11ᵉ"},
    {"unième", "1ᵉ"},
    {"vingt et unième", "21ᵉ"},
    {"vingt-et-unième", "21ᵉ"},
    {"quatre-vingt-dixième", "90ᵉ"},
    {"soixante-dixième", "70ᵉ"},
    {"cinquante-deuxième", "52ᵉ"},
    {"centième", "100ᵉ"},
    {"millième", "1000ᵉ"},
    {"millièmes", "1000ᵉˢ"},
    {"deux millionième", "2000000ᵉ"},
    {"cent vingt-deuxième", "122ᵉ"},
    {"dix-neuvième siècle", "XIXᵉ siècle"},
    {"vingt et unième siècle", "XXIᵉ siècle"},
    {"Quatorzième Siècle", "XIVᵉ siècle"},
    {"premier siècle", std::nullopt},
    {"siècle", std::nullopt},
    {"ième siècle", std::nullopt},
    {"ième", std::nullopt},
    {"ièmes", std::nullopt},
    {"dix", std::nullopt},
    {"xième", std::nullopt},
    {"bonjour", std::nullopt},
    // Only the ordinal words themselves may stand before "premier"/"second".
    {"vingt premier", std::nullopt},
    {"deux secondes", std::nullopt},
};

TEST(FrOrdinal, GoldenTable) {
    frtest::expect_cases(ordinal::parse, kCases);
}

TEST(FrOrdinal, StemToCardinal) {
    // Hyphens become spaces, and stems altered by the ordinal ending are restored: "quatr" and
    // "mill" regain their e, and "neuv" goes back to "neuf". A stem of hyphens alone comes back
    // unchanged.
    const struct {
        std::string_view stem;
        std::string_view words;
    } cases[] = {
        {"vingt-et-un", "vingt et un"},
        {"dix-neuv", "dix neuf"},
        {"quatre-vingt-dix", "quatre vingt dix"},
        {"cinquante-deux", "cinquante deux"},
        {"deux million", "deux million"},
        {"cent vingt-deux", "cent vingt deux"},
        {"quatr", "quatre"},
        {"six", "six"},
        {"mill", "mille"},
        {"--", "--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stem));
        const auto words = ordinal::stem_to_cardinal(c.stem);
        ASSERT_TRUE(words.has_value());
        EXPECT_EQ(*words, c.words);
    }
    EXPECT_FALSE(ordinal::stem_to_cardinal("").has_value());
}

TEST(FrOrdinal, OutOfRangeValuesAreDeclined) {
    // Past the signed 64-bit range as an ordinal, past 3999 as a century.
    EXPECT_FALSE(ordinal::parse("dix trillions millième").has_value());
    // 3000 + 900 + 99 is 3999, the last century that is accepted.
    EXPECT_TRUE(ordinal::parse("trois mille neuf cent quatre-vingt-dix-neuvième siècle").has_value());
    // 4 × 1000 is 4000, one past the limit.
    EXPECT_FALSE(ordinal::parse("quatre millième siècle").has_value());
    // The trillion alone, 10^18, is already far beyond the century limit.
    EXPECT_FALSE(ordinal::parse("un trillion millionième siècle").has_value());
}

}  // namespace itn_fr_ordinal_test
