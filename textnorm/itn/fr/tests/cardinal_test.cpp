/*
 * Pins down the two entry points of the French cardinal reader. parse takes free text and returns
 * written figures, and words_to_number takes lower-case words and returns a 128-bit value. The
 * tests cover ordinary and regional forms, refusals, overflow and very long input.
 */
#include "golden.h"
#include "textnorm/itn/fr/cardinal.h"

#include <string>

namespace cardinal = textnorm::itn::fr::cardinal;
using textnorm::itn::fr::Int128;

namespace {

// Some refusals are deliberate limits of parse: "un" and "neuf" alone stay words, though "moins
// cinq" gives -5. Hyphens matter too, as "vingt-deux" reads and "vingt deux" does not. The
// unaccented "zero" comes back as a word, while "zéro" gives nothing.
constexpr frtest::Case kParseCases[] = {
    {"vingt et un", "21"},
    {"vingt-et-un", "21"},
    {"Vingt-Et-Un", "21"},
    {"soixante-dix", "70"},
    {"septante", "70"},
    {"quatre-vingts", "80"},
    {"huitante", "80"},
    {"quatre-vingt-dix", "90"},
    {"nonante", "90"},
    {"quatre-vingt-dix-sept", "97"},
    {"soixante et onze", "71"},
    {"dix", "10"},
    {"un", std::nullopt},
    {"une", std::nullopt},
    {"neuf", std::nullopt},
    {"zero", "zero"},
    {"Zero", "zero"},
    {"zéro", std::nullopt},
    {"cent", "100"},
    {"mille", "1000"},
    {"trois cent vingt", "320"},
    {"mille cent", "1100"},
    {"deux cents", "200"},
    {"deux cent mille", "200000"},
    {"deux mille trois cent vingt et un", "2321"},
    {"un million deux cent mille", "1200000"},
    {"deux mille vingt-quatre", "2024"},
    {"un million", "1000000"},
    {"mille millions", "1001000"},
    {"vingt cent", "2000"},
    {"vingt deux", std::nullopt},
    {"moins vingt deux", std::nullopt},
    {"moins vingt-deux", "-22"},
    {"moins cinq", "-5"},
    {"moins cent vingt", "-120"},
    {"moins", std::nullopt},
    {"deux mil", std::nullopt},
    {"et un", std::nullopt},
    {"un et", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"  vingt-deux  ", "22"},
    {"bonjour", std::nullopt},
};

TEST(FrCardinal, ParseGoldenTable) {
    frtest::expect_cases(cardinal::parse, kParseCases);
}

struct ValueCase {
    std::string_view words;
    Int128 value;
};

TEST(FrCardinal, WordsToNumberValues) {
    // The cast applies to the first factor, so each product is computed in 128 bits; plain int
    // would overflow at the first multiplication. The result is 10^18, and the 999-fold case below
    // goes past 64 bits.
    const Int128 trillion = static_cast<Int128>(1000000) * 1000000 * 1000000;
    // Odd word orders have fixed values as well: "cinq vingts" adds up to 25 while "trois vingts"
    // multiplies to 60, and "mille millions" is 1000 + 1000000.
    const ValueCase cases[] = {
        {"quatre-vingt-dix-sept", 97},
        {"un vingt", 21},
        {"trois vingts", 60},
        {"cinq vingts", 25},
        {"mille millions", 1001000},
        {"deux billions", static_cast<Int128>(2000000) * 1000000},
        {"un billiard", static_cast<Int128>(1000000000) * 1000000},
        {"neuf cent quatre-vingt-dix-neuf trillions", trillion * 999},
        {"zero un", 1},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string(c.words));
        const auto value = cardinal::words_to_number(c.words);
        // Stops the test on an empty result, before the next line dereferences it.
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(*value == c.value);
    }
}

TEST(FrCardinal, WordsToNumberDeclines) {
    // Capitals and "moins" are refused here although parse accepts both, and a lone "zero" counts
    // as no number.
    for (const std::string_view words : {"", "zero", "zero zero", "Vingt", "vingt et", "et vingt", "mil",
                                         "moins cinq", "deux  xyz"}) {
        SCOPED_TRACE(std::string(words));
        EXPECT_FALSE(cardinal::words_to_number(words).has_value());
    }
}

TEST(FrCardinal, OverflowIsNoNumber) {
    // Each "cent" multiplies the group: 10^2k leaves the 128-bit range at k = 20.
    std::string hundreds = "un";
    for (int i = 0; i < 18; ++i) hundreds += " cent";
    ASSERT_TRUE(cardinal::words_to_number(hundreds).has_value());  // 10^36 fits
    // Two more factors of 100 bring 10^36 to 10^40, past the 128-bit maximum of about 1.7 x 10^38.
    hundreds += " cent cent";
    EXPECT_FALSE(cardinal::words_to_number(hundreds).has_value());
    EXPECT_FALSE(cardinal::parse(hundreds).has_value());

    // Scale words add to the total: enough trillions overflow the sum too.
    const std::string scales = "cent cent cent cent cent cent cent cent cent cent cent trillions";
    // Eleven "cent" make 10^22, and a trillion is 10^18, so the scaled group would be 10^40.
    EXPECT_FALSE(cardinal::words_to_number(scales).has_value());
}

TEST(FrCardinal, LongInputReadsIteratively) {
    std::string text;
    // A reader that recursed once per word could exhaust the stack here. The words are simply
    // summed, and the trailing space does no harm.
    for (int i = 0; i < 100000; ++i) text += "un ";
    const auto value = cardinal::words_to_number(text);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(*value == 100000);
}

}  // namespace
