/*
 * Checks that the Hindi electronic parser spells e-mail and web addresses character by character,
 * with words for symbols and digits, and refuses other spans.
 */
#include "textnorm/tn/hi/electronic.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;

TEST(HiElectronic, SpellsInRomanizedHindi) {
    const OptionalGolden rows[] = {
        {"user_1@example.in", "u s e r underscore ek at e x a m p l e dot i n"},
        {"https://www.a-b.in/", "h t t p s colon slash slash w w w dot a dash b dot i n slash"},
        {"www.x.in/~2", "w w w dot x dot i n slash tilde do"},
        {"example.in", std::nullopt},
        {"a b@c.in", std::nullopt},
        {"-a@b.in", std::nullopt},
    };
    expect_table(textnorm::tn::hi::electronic::parse, rows);
}

TEST(HiElectronic, OddPiecesKeepCleanSpacing) {
    // The Devanagari letter is dropped without leaving a trailing space. A web address survives
    // that with its prefix alone, but an e-mail address with nothing else on one side of "@" is
    // refused.
    const OptionalGolden rows[] = {
        {"a..b@c.in", "a dot dot b at c dot i n"},
        {"www.क", "w w w dot"},
        {"https://क", "h t t p s colon slash slash"},
        {"क@x.in", std::nullopt},
        {"x@क", std::nullopt},
    };
    expect_table(textnorm::tn::hi::electronic::parse, rows);
}

}  // namespace
