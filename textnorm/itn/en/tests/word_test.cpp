/*
 * Checks that single letters are joined to a following number, and that a mark after a number is
 * set off by a space; a plain number is declined.
 */
#include "textnorm/itn/en/word.h"

#include "golden.h"

#include <gtest/gtest.h>

namespace {

namespace word = textnorm::itn::en::word;

TEST(EnWord, Golden) {
    // The two bytes \xC3\xA9 form one non-ASCII letter, which is not joined.
    tvtest::expect_golden(word::parse, {
        {"b two", "b2"},
        {"B two", "B2"},
        {"b b two", "bb2"},
        {"X Y twelve", "XY12"},
        {"a b c one hundred", std::nullopt},
        {"bee two", std::nullopt},
        {"twenty three.", "23 ."},
        {"minus five!", "-5 !"},
        {"zero.", "zero ."},
        {".", std::nullopt},
        {"hello.", std::nullopt},
        {"two", std::nullopt},
        {"twenty three", std::nullopt},
        {"\xC3\xA9 two", std::nullopt},
    });
}

}  // namespace
