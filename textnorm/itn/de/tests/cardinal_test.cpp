/*
 * Pins the German cardinal reader at several levels: parse, which returns written digits or a
 * decline, words_to_number, which returns a 128-bit value, and the two functions that split
 * compounds into words. Tables hold the ordinary cases, and separate tests cover values near the
 * 128-bit limit and very long input. The levels differ on purpose in the tables: the same words
 * can be a number to the reader and a decline to parse.
 */
#include "textnorm/itn/de/cardinal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace cardinal = textnorm::itn::de::cardinal;
using textnorm::itn::de::Int128;

namespace {

// An empty expected value means that the converter must decline.
struct TextCase {
    const char* input;
    std::optional<std::string> expected;
};

struct NumberCase {
    const char* input;
    std::optional<long long> expected;
};

// parse ignores case and outer spaces, keeps "eins" and "null" as words and accepts "minus". A
// bare "hundert" or "tausend" declines, yet "hundert zwei" gives 102.
TEST(DeCardinal, ConverterGoldenTable) {
    const TextCase cases[] = {
        {"eins", "eins"},
        {"Eins", "eins"},
        {"  null  ", "null"},
        {"zehn", "10"},
        {"zwölf", "12"},
        {"zwanzig", "20"},
        {"dreißig", "30"},
        {"dreissig", "30"},
        {"hundert", std::nullopt},
        {"tausend", std::nullopt},
        {"einhundert", "100"},
        {"zweiundzwanzig", "22"},
        {"dreihundertfünfundzwanzigtausend", "325000"},
        {"hundert zwei", "102"},
        {"zwei drei", std::nullopt},
        {"eine million", "1000000"},
        {"minus fünf", "-5"},
        {"minus", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"Zwei Millionen", "2000000"},
        {"neunzehnhundertneunzig", "1990"},
        {"hundert euro", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cardinal::parse(c.input), c.expected) << c.input;
    }
}

// The reader is looser than parse in some ways and stricter in others: it adds neighbours ("drei
// vier" is 7), but takes no capitals, no "minus" and no "null". Order matters for scales: "tausend
// hundert" is 1000 + 100, "hundert tausend" is 100 * 1000.
TEST(DeCardinal, ReaderGoldenTable) {
    const NumberCase cases[] = {
        {"null", std::nullopt},
        {"null null", std::nullopt},
        {"und zwanzig", std::nullopt},
        {"zwanzig und", std::nullopt},
        {"fünf-und-zwanzig", 25},
        {"zwei milliarden tausend", 2000001000LL},
        {"drei vier", 7},
        {"zwanzig fünf", 25},
        {"zwei millionen drei hundert tausend", 2300000},
        {"tausend hundert", 1100},
        {"hundert tausend", 100000},
        {"million milliarde", 1001000000LL},
        {"einhundert", 100},
        {"minus fünf", std::nullopt},
        {"Zwanzig", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = cardinal::words_to_number(c.input);
        if (c.expected) {
            // ASSERT leaves the test at once, so an empty value is not dereferenced on the next
            // line.
            ASSERT_TRUE(value.has_value()) << c.input;
            // The cast to 64 bits loses nothing here: the largest expected value in the table is
            // 2000001000.
            EXPECT_EQ(static_cast<long long>(*value), *c.expected) << c.input;
        } else {
            EXPECT_FALSE(value.has_value()) << c.input;
        }
    }
}

TEST(DeCardinal, LargestScalesAndOverflow) {
    const Int128 e18 = 1000000000000000000LL;
    const auto big = cardinal::words_to_number("neunhundertneunundneunzigtausend trillionen");
    ASSERT_TRUE(big.has_value());
    // 999000 * 10^18 is beyond 64 bits, so the comparison is made on the 128-bit values.
    EXPECT_TRUE(*big == static_cast<Int128>(999000) * e18);
    EXPECT_EQ(cardinal::parse("neunhundertneunundneunzigtausend trillionen"),
              "999000000000000000000000");

    // Each "hundert" multiplies by 100: twenty of them pass 10^38.
    std::string hundreds = "zwei";
    // The product would be 2 * 100^20 = 2 * 10^40; the reader must report no number instead of a
    // wrapped one.
    for (int i = 0; i < 20; ++i) hundreds += " hundert";
    EXPECT_FALSE(cardinal::words_to_number(hundreds).has_value());
    EXPECT_EQ(cardinal::parse(hundreds), std::nullopt);

    // Nineteen of them still fit: 2 * 10^38.
    std::string fits = "eins";
    for (int i = 0; i < 19; ++i) fits += " hundert";
    const auto near_limit = cardinal::words_to_number(fits);
    ASSERT_TRUE(near_limit.has_value());
    // Starting from one, 100^19 is 10^38, written as a 1 and 38 zeros.
    EXPECT_EQ(cardinal::parse(fits), "1" + std::string(38, '0'));

    // A scale product past 10^38 is not a number either.
    std::string scaled = "zehn";
    for (int i = 0; i < 10; ++i) scaled += " hundert";
    // Ten times 100^10 is 10^21, and a further factor of 10^18 would make 10^39.
    EXPECT_FALSE(cardinal::words_to_number(scaled + " trillion").has_value());
    // The second scale must not multiply the first, since 10^21 * 10^18 would overflow as above;
    // it counts as a separate term, as in "million milliarde".
    EXPECT_TRUE(cardinal::words_to_number("zehn hundert trillionen trillionen").has_value());
}

// A word is split when all of it is made of number words: "dreihundertx" and "einerseits" come
// back whole. Hyphens turn into spaces, runs of spaces shrink to one, and a capitalised word is
// left as it is.
TEST(DeCardinal, Decomposition) {
    const TextCase cases[] = {
        {"dreihundertfünfundzwanzigtausend", "drei hundert fünf und zwanzig tausend"},
        {"einundzwanzig", "ein und zwanzig"},
        {"achtzehnhundert", "achtzehn hundert"},
        {"zweitausend-drei", "zwei tausend drei"},
        {"einemillion", "eine million"},
        {"dreihundertx", "dreihundertx"},
        {"Zwanzig", "Zwanzig"},
        {"neunzehnhundertneunzig", "neunzehn hundert neunzig"},
        {"elf", "elf"},
        {"minus", "minus"},
        {"einerseits", "einerseits"},
        {"a-b", "a b"},
        {"  zwei   drei ", "zwei drei"},
    };
    for (const auto& c : cases) {
        // Each row here needs an expected text, because it is dereferenced without a check.
        EXPECT_EQ(cardinal::decompose_compound(c.input), *c.expected) << c.input;
    }
    EXPECT_EQ(cardinal::split_compounds("neunzehnachtzig"), "neunzehn achtzig");
}

// No time limit is asserted; work that grew with the square of the length would show as a very
// slow run. The sums are 20000 * 3 = 60000 for separate words and 60020 for the single compound.
TEST(DeCardinal, LongInputStaysLinear) {
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "drei ";
    const auto value = cardinal::words_to_number(many);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(*value == 60000);
    std::string compound;
    for (int i = 0; i < 20000; ++i) compound += "dreiund";
    compound += "zwanzig";
    // Comparing the optional directly is false when it is empty, so no ASSERT is needed first.
    EXPECT_TRUE(cardinal::words_to_number(compound) == static_cast<Int128>(20000 * 3 + 20));
}

}  // namespace
