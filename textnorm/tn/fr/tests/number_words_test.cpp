/*
 * Checks the spelling of French numbers, from the full signed converter down to the helpers for
 * hundreds and single digits. The table covers the irregular tens, the plural "s" and the scales
 * up to the 64-bit limits.
 */
#include "textnorm/tn/fr/number_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace {

namespace fr = textnorm::tn::fr;

// One case: the value to convert and the exact words expected for it.
struct Row {
    std::int64_t value;
    std::string_view words;
};

TEST(FrNumberWords, SaysNumbers) {
    // The signed 64-bit maximum passes through all six scales, so this one string covers the whole
    // SCALES table. The case for the minimum below is built from it.
    constexpr std::string_view kMax =
        "neuf trillions deux cent vingt-trois billiards trois cent soixante-douze billions trente-six milliards "
        "huit cent cinquante-quatre millions sept cent soixante-quinze mille huit cent sept";
    // The rows sit where the rule changes: 69 to 71 and 79 to 81 for the irregular tens, 200
    // against 201 for the "s" of "cents", and 1200 or 200000 for its loss next to a scale word.
    // "quatre-vingts" keeps its "s" even before "mille".
    const Row rows[] = {
        {0, "zero"},
        {1, "un"},
        {16, "seize"},
        {17, "dix-sept"},
        {20, "vingt"},
        {21, "vingt et un"},
        {22, "vingt-deux"},
        {61, "soixante et un"},
        {69, "soixante-neuf"},
        {70, "soixante-dix"},
        {71, "soixante et onze"},
        {77, "soixante-dix-sept"},
        {79, "soixante-dix-neuf"},
        {80, "quatre-vingts"},
        {81, "quatre-vingt-un"},
        {90, "quatre-vingt-dix"},
        {91, "quatre-vingt-onze"},
        {99, "quatre-vingt-dix-neuf"},
        {100, "cent"},
        {101, "cent un"},
        {180, "cent quatre-vingts"},
        {200, "deux cents"},
        {201, "deux cent un"},
        {280, "deux cent quatre-vingts"},
        {1000, "mille"},
        {1001, "mille un"},
        {1200, "mille deux cent"},
        {2000, "deux mille"},
        {80000, "quatre-vingts mille"},
        {200000, "deux cent mille"},
        {1000000, "un million"},
        {2000000, "deux millions"},
        {21000000, "vingt et un millions"},
        {80000000, "quatre-vingts millions"},
        {200000000, "deux cent millions"},
        {1000000000, "un milliard"},
        {1000000000000, "un billion"},
        {10000000000000, "dix billions"},
        {1000000000000000000, "un trillion"},
        {1234567, "un million deux cent trente-quatre mille cinq cent soixante-sept"},
        {-5, "moins cinq"},
        {std::numeric_limits<std::int64_t>::max(), kMax},
    };
    // The value is added to the message so that a failing row can be recognised.
    for (const Row& row : rows) EXPECT_EQ(fr::number_to_words(row.value), row.words) << row.value;

    // The magnitude of the minimum is one more than the maximum, ending in 808 instead of 807, so
    // only the last word differs: "sept", four letters, becomes "huit".
    std::string min_words = "moins " + std::string(kMax);
    min_words.replace(min_words.size() - 4, 4, "huit");
    EXPECT_EQ(fr::number_to_words(std::numeric_limits<std::int64_t>::min()), min_words);
}

TEST(FrNumberWords, HundredsTakeTheirPluralOnlyWhenAsked) {
    EXPECT_EQ(fr::hundreds_to_words(0, true), "");
    EXPECT_EQ(fr::hundreds_to_words(300, true), "trois cents");
    EXPECT_EQ(fr::hundreds_to_words(300, false), "trois cent");
    // The flag governs only "cents"; the "s" of "quatre-vingts" stays even when it is false.
    EXPECT_EQ(fr::hundreds_to_words(380, false), "trois cent quatre-vingts");
    // The unsigned converter says nothing for zero; the word "zero" is supplied by
    // number_to_words.
    EXPECT_EQ(fr::number_to_words_unsigned(0), "");
}

TEST(FrNumberWords, SpellsAsciiDigitsOnly) {
    EXPECT_EQ(fr::spell_digits("2024"), "deux zero deux quatre");
    EXPECT_EQ(fr::spell_digits("06 12"), "zero six un deux");
    EXPECT_EQ(fr::spell_digits("abc"), "");
    // The literal is split before the 7 because a hex escape takes in every hex digit that
    // follows. The digits from other scripts are skipped, leaving only the ASCII 7.
    EXPECT_EQ(fr::spell_digits("\xD9\xA3\xEF\xBC\x95" "7"), "sept");  // Arabic-Indic 3, full-width 5
    // Letters between digits are passed over, so "9a0" gives two words.
    EXPECT_EQ(fr::digit_words("9a0").size(), 2u);
}

}  // namespace
