#include <gtest/gtest.h>

#include "RomanEnumerators.h"

namespace textnorm::fst {
namespace {

TEST(RomanEnumerators, SpellsListMarkersOnly) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"(iv) item", "(four) item"},
        {"see (XIV) below", "see (fourteen) below"},
        {"ii) second", "two) second"},
        {"IX. Ninth", "nine. Ninth"},
        {"  iii) indented", "  three) indented"},
        {"one\nxxxix) last", "one\nthirty nine) last"},
        {"first, ii) then", "first, two) then"},
        {"steps: iv. go", "steps: four. go"},
        // Not markers: inside words, mixed case, not numerals, no list position, no mark after.
        {"a(iv)b", "a(iv)b"},
        {"(Iv) mixed", "(Iv) mixed"},
        {"(iiii) bad", "(iiii) bad"},
        {"(vx) bad", "(vx) bad"},
        {"I think so", "I think so"},
        {"word ii) here", "word ii) here"},
        {"IX.", "IX."},
        {"(xxxviii) long", "(thirty eight) long"},
        {"(xxxviiii) too long", "(xxxviiii) too long"},
        {"", ""},
        {"é (v) ü", "é (five) ü"},
    };
    for (const auto& c : cases) EXPECT_EQ(spell_roman_enumerators(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace textnorm::fst
