/*
 * Covers two small readers side by side: the whitelist, which replaces a listed abbreviation by a
 * fixed word, and the cardinal reader, which turns a whole number with optional digit grouping
 * into counting words.
 */
#include "textnorm/tn/ja/cardinal.h"
#include "textnorm/tn/ja/whitelist.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;

TEST(JaWhitelist, ExactCaseSensitiveKeys) {
    // The full stop is part of the key: "Dr." and "Dr" are both listed, but "etc" without its stop
    // is not found. Only outer blanks are ignored.
    const OptionalGolden rows[] = {
        {"Dr.", "dokutaa"},   {"Dr", "dokutaa"}, {" Mrs ", "misizu"},  {"etc.", "nado"},
        {"Inc.", "kabushiki gaisha"}, {"No.", "bangou"}, {"vs", "tai"},
        {"dr.", std::nullopt}, {"DR.", std::nullopt}, {"etc", std::nullopt}, {"Prof", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(textnorm::tn::ja::whitelist::parse, rows);
    // A new entry has to raise this count as well.
    EXPECT_EQ(textnorm::tn::ja::whitelist::WHITELIST.size(), 19U);
}

TEST(JaCardinal, GroupedIntegers) {
    // A comma, a space or U+00A0 may separate groups of three, but not the narrow U+202F; "12 34"
    // fails on its group of two. The minus counts before the range check, so the smallest int64_t
    // is read although its digits alone are refused.
    const OptionalGolden rows[] = {
        {"0", "zero"},
        {"1,234", "sen ni hyaku san juu yon"},
        {"1 234", "sen ni hyaku san juu yon"},
        {"1\u00A0234", "sen ni hyaku san juu yon"},
        {"-7", "mainasu nana"},
        {"12345", "ichi man ni sen sanbyaku yon juu go"},
        {"-9223372036854775807", "mainasu kyuu hyaku ni juu ni kei sanzen sanbyaku nana juu ni chou sanbyaku "
                                 "roku juu hachi oku go sen yon hyaku nana juu nana man go sen happyaku nana"},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", "mainasu kyuu hyaku ni juu ni kei sanzen sanbyaku nana juu ni chou sanbyaku "
                                 "roku juu hachi oku go sen yon hyaku nana juu nana man go sen happyaku hachi"},
        {"1.2.3", std::nullopt},
        {"1\u202F234", std::nullopt},
        {"12 34", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
    };
    expect_table(textnorm::tn::ja::cardinal::parse, rows);
}

}  // namespace
