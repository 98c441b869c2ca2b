/*
 * Covers Roman numerals from the bare number up to running text. roman_to_number and
 * parse_enumerator turn a numeral into a value, parse speaks a title or name followed by a
 * numeral, and spell_enumerators rewrites list markers inside longer text. The first three report
 * a refusal as an empty result, while spell_enumerators hands back the text unchanged.
 */
#include "textnorm/tn/en/roman.h"
#include "textnorm/tn/en/roman_class.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::en::roman {
namespace {

using test_support::expect_table;
using test_support::Golden;
using test_support::OptionalGolden;

TEST(RomanToNumber, CanonicalOnly) {
    EXPECT_EQ(roman_to_number("mcmxciv"), 1994u);
    EXPECT_EQ(roman_to_number("MMMCMXCIX"), 3999u);
    EXPECT_EQ(roman_to_number("I"), 1u);
    EXPECT_EQ(roman_to_number("XiV"), 14u);  // either case
    // Each string breaks a rule of the canonical form: "IIII" repeats a letter four times, "IC"
    // and "XM" subtract across too wide a gap, and "MMMM" would pass the limit of 3999.
    for (const char* bad : {"", "IIII", "VX", "IC", "XM", "MMMM", "ABC", "X I", "IIIIIIIIIIIIIIIIIIIIIIIIIIII"}) {
        EXPECT_FALSE(roman_to_number(bad)) << bad;
    }
}

TEST(ParseEnumerator, OneToThirtyNine) {
    EXPECT_EQ(parse_enumerator("i"), 1u);
    EXPECT_EQ(parse_enumerator("ix"), 9u);
    EXPECT_EQ(parse_enumerator("XXXIX"), 39u);
    EXPECT_EQ(parse_enumerator("xxx"), 30u);
    // "XL" and "L" are valid numerals but stand for 40 and 50, above the enumerator limit of 39.
    for (const char* bad : {"", "XXXX", "XXXXI", "IIII", "VX", "XL", "L", "IXI"}) {
        EXPECT_FALSE(parse_enumerator(bad)) << bad;
    }
}

TEST(RomanClass, GoldenTable) {
    // A section word takes a cardinal and keeps its own case, while a name takes an ordinal:
    // "Chapter fourteen" but "Louis fourteenth". After a name, a single letter such as "George V"
    // declines, and so does a lower-case numeral. "part I" shows that a section word does allow
    // one letter.
    static const OptionalGolden rows[] = {
        {"Chapter XIV", "Chapter fourteen"},
        {"part iv", "part four"},
        {"part xl", std::nullopt},
        {"Section MMXX", "Section two thousand twenty"},
        {"Henry VIII", "Henry eighth"},
        {"  Louis XIV  ", "Louis fourteenth"},
        {"George V", std::nullopt},
        {"HENRY VIII", std::nullopt},
        {"Louis XIIII", std::nullopt},
        {"part I", "part one"},
        {"Part i", "Part one"},
        {"PARAGRAPH III", "PARAGRAPH three"},
        {"Chapter 5", std::nullopt},
        {"Chapter", std::nullopt},
        {"Chapter XiV", std::nullopt},
        {"Henry viii", std::nullopt},
        {"Chapter XIV and", std::nullopt},
        {"Elizabeth II", "Elizabeth second"},
    };
    expect_table(parse, rows);
}

TEST(SpellEnumerators, ListMarkersOnly) {
    // Context decides whether a numeral counts as a marker. "(v) only" stays, yet "(V) and (X)"
    // are both spelled because two markers appear together. A letter directly before the bracket
    // blocks the change, including a non-ASCII one, but a digit does not: "5(ii) x" becomes
    // "5(two) x". After a comma, one blank is accepted and two are not.
    static const Golden rows[] = {
        {"i. Apples", "one. Apples"},
        {"(v) only", "(v) only"},
        {"only (x)", "only (x)"},
        {"(IV) alone", "(IV) alone"},
        {"see (a) and (iv)", "see (a) and (four)"},
        {"six", "six"},
        {"(ii) first (iii) second", "(two) first (three) second"},
        {"(iv) apples", "(four) apples"},
        {"II. Methods", "II. Methods"},
        {"I. Intro\nII. Methods", "one. Intro\ntwo. Methods"},
        {"(V) and (X)", "(five) and (ten)"},
        {"(xx) twenty", "(xx) twenty"},
        {"(xx) and (xi)", "(twenty) and (eleven)"},
        {"a(ii)", "a(ii)"},
        {"5(ii) x", "5(two) x"},
        {"(ii)b", "(ii)b"},
        {"  iii) last", "  three) last"},
        {"first, ii) second", "first, two) second"},
        {"steps: iv. go", "steps: four. go"},
        {"first,  ii) two blanks", "first,  ii) two blanks"},
        {"word ii) here", "word ii) here"},
        {"King Louis XIV. was", "King Louis XIV. was"},
        {"ii.", "ii."},
        {"ii)", "two)"},
        {"(iiii) bad", "(iiii) bad"},
        {"(Iv) mixed", "(Iv) mixed"},
        {"(xxxviii) long", "(thirty eight) long"},
        {"(xxxviiii) too long", "(xxxviiii) too long"},
        {"caf\u00E9 (vi) \u00E9", "caf\u00E9 (six) \u00E9"},
        {"\u00E9(vi)", "\u00E9(vi)"},
        {"", ""},
    };
    expect_table(spell_enumerators, rows);
}

}  // namespace
}  // namespace textnorm::tn::en::roman
