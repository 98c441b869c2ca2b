/*
 * Pins number spelling and Roman numeral reading separately, then the text rewrite in which both
 * effects show together. A numeral that stands as a list marker comes back as words, and the text
 * around it comes back unchanged. The table mixes markers that must be spelled with near misses
 * that must survive untouched, so loosening the marker rule fails as surely as tightening it.
 */
#include "textnorm/tn/en/roman.h"

#include <gtest/gtest.h>

namespace textnorm::tn::en {
namespace {

TEST(NumberToWords, Words) {
    EXPECT_EQ(number_to_words(0), "zero");
    EXPECT_EQ(number_to_words(4), "four");
    EXPECT_EQ(number_to_words(19), "nineteen");
    EXPECT_EQ(number_to_words(21), "twenty one");
    EXPECT_EQ(number_to_words(39), "thirty nine");
    // No "and" is spoken after the hundreds.
    EXPECT_EQ(number_to_words(105), "one hundred five");
    // The empty thousands group is skipped: 2, 000, 019 gives "two million" and then "nineteen",
    // with no "zero thousand".
    EXPECT_EQ(number_to_words(2000019), "two million nineteen");
}

// A refusal is an empty result, not 0. A numeral must be in one case throughout and in its
// standard spelling, so 4 is read from "iv" but not from "IIII" or "Iv".
TEST(RomanValue, CanonicalRunsOnly) {
    EXPECT_EQ(roman::value_of("iv"), 4u);
    EXPECT_EQ(roman::value_of("XXXVIII"), 38u);
    EXPECT_EQ(roman::value_of("xxxix"), 39u);
    EXPECT_FALSE(roman::value_of("IIII"));
    EXPECT_FALSE(roman::value_of("VX"));
    EXPECT_FALSE(roman::value_of("Iv"));
    EXPECT_FALSE(roman::value_of("XXXXVIII"));  // eight letters
    EXPECT_FALSE(roman::value_of(""));
}

struct SpellCase {
    const char* input;
    const char* expected;
};

class SpellEnumerators : public ::testing::TestWithParam<SpellCase> {};

TEST_P(SpellEnumerators, SpellsOnlyListMarkers) {
    EXPECT_EQ(roman::spell_enumerators(GetParam().input), GetParam().expected) << GetParam().input;
}

// Position decides as much as the numeral does. A bracketed marker must not touch a word on either
// side, so "a(ii)" and "(ii)b" stay. An unbracketed one needs a line start, or a comma or colon
// with a single blank, before it, and text after it: "II. Methods" is spelled, while "II." alone
// and "Louis XIV. was" are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpellEnumerators,
    ::testing::Values(SpellCase{"(iv) apples", "(four) apples"},
                      SpellCase{"see (ii), then", "see (two), then"},
                      SpellCase{"a(ii)", "a(ii)"},
                      SpellCase{"(ii)b", "(ii)b"},
                      SpellCase{"II. Methods", "two. Methods"},
                      SpellCase{"  iii) last", "  three) last"},
                      SpellCase{"intro\n\tIX. End", "intro\n\tnine. End"},
                      SpellCase{"first, ii) second", "first, two) second"},
                      SpellCase{"steps: iv. go", "steps: four. go"},
                      SpellCase{"first,  ii) two blanks", "first,  ii) two blanks"},
                      SpellCase{"King Louis XIV. was", "King Louis XIV. was"},
                      SpellCase{"I. am", "one. am"},
                      SpellCase{"I am", "I am"},
                      SpellCase{"II.", "II."},
                      SpellCase{"(IIII) no", "(IIII) no"},
                      SpellCase{"(Iv) mixed", "(Iv) mixed"},
                      SpellCase{"caf\u00E9 (v) \u00E9", "caf\u00E9 (five) \u00E9"},
                      SpellCase{"", ""},
                      SpellCase{"see (XIV) below", "see (fourteen) below"},
                      SpellCase{"IX. Ninth", "nine. Ninth"},
                      SpellCase{"one\nxxxix) last", "one\nthirty nine) last"},
                      SpellCase{"a(iv)b", "a(iv)b"},
                      SpellCase{"(iiii) bad", "(iiii) bad"},
                      SpellCase{"(vx) bad", "(vx) bad"},
                      SpellCase{"word ii) here", "word ii) here"},
                      SpellCase{"IX.", "IX."},
                      SpellCase{"(xxxviii) long", "(thirty eight) long"},
                      SpellCase{"(xxxviiii) too long", "(xxxviiii) too long"},
                      SpellCase{"(iv) item", "(four) item"},
                      SpellCase{"  iii) indented", "  three) indented"},
                      SpellCase{"first, ii) then", "first, two) then"},
                      SpellCase{"I think so", "I think so"},
                      SpellCase{"\u00E9 (v) \u00FC", "\u00E9 (five) \u00FC"}));

}  // namespace
}  // namespace textnorm::tn::en
