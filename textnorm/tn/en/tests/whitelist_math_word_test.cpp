/*
 * Tests three English readers for short spans: fixed abbreviations, equations and words that mix
 * letters with digits or symbols. Each has a golden table in which nullopt means the reader
 * declines the span. A further check guards the whitelist table itself against a changed size or a
 * repeated key.
 */
#include "textnorm/tn/en/math.h"
#include "textnorm/tn/en/whitelist.h"
#include "textnorm/tn/en/word.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <set>

namespace textnorm::tn::en {
namespace {

using test_support::expect_table;
using test_support::OptionalGolden;

TEST(WhitelistClass, GoldenTable) {
    // Surrounding blanks are ignored but case counts: "Dr" matches and "dr." does not. "No." needs
    // a number after it, and "St." needs a single capitalised word, so "St. Mary Street" declines.
    // Dotted capitals are joined from two letters up, which leaves "Z." alone.
    static const OptionalGolden rows[] = {
        {"Dr.", "doctor"},
        {" Dr ", "doctor"},
        {"dr.", std::nullopt},
        {"401(k)", "four oh one k"},
        {"tv", "TV"},
        {"TV", std::nullopt},
        {"e.g.", "for example"},
        {"No. 5", "number five"},
        {"No. 1,000", "number one thousand"},
        {"No. five", std::nullopt},
        {"No. ", std::nullopt},
        {"St. Louis", "saint Louis"},
        {"St Louis", "saint Louis"},
        {"St. \u00C9tienne", "saint \u00C9tienne"},
        {"St. louis", std::nullopt},
        {"St. Mary Street", std::nullopt},
        {"U.S.", "US"},
        {"U.S.A.", "USA"},
        {"U. K.", "UK"},
        {"A.B.C.d", std::nullopt},
        {"Z.", std::nullopt},
        {"US", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(whitelist::parse, rows);
}

TEST(WhitelistClass, TableHasUniqueKeys) {
    // Adding or removing a whitelist row means changing this count too.
    EXPECT_EQ(whitelist::WHITELIST.size(), 37u);
    std::set<std::string_view> keys;
    // The insert reports false for a key already in the set, so the message names the duplicate.
    for (const auto& row : whitelist::WHITELIST) EXPECT_TRUE(keys.insert(row.key).second) << row.key;
}

TEST(MathClass, GoldenTable) {
    // An equals sign is what makes a span an equation: "6/3=2" is read but "a/b" declines.
    // Operands are whole numbers within the signed 64-bit range or single ASCII letters, so
    // "3.5=x" and "2x=4" both decline.
    static const OptionalGolden rows[] = {
        {"2+2=4", "two plus two equals four"},
        {"x = y", "x equals y"},
        {"-5 = x", "minus five equals x"},
        {"6/3=2", "six divided by three equals two"},
        {"2*3 = 6", "two times three equals six"},
        {"a/b", std::nullopt},
        {"3.5=x", std::nullopt},
        {"2x=4", std::nullopt},
        {"\u00E9=1", std::nullopt},
        {"9223372036854775807=x", "nine quintillion two hundred twenty three quadrillion three hundred seventy "
                                  "two trillion thirty six billion eight hundred fifty four million seven "
                                  "hundred seventy five thousand eight hundred seven equals x"},
        {"9223372036854775808=x", std::nullopt},
        {"=", "equals"},
    };
    expect_table(math::parse, rows);
}

TEST(WordClass, GoldenTable) {
    static const OptionalGolden rows[] = {
        {"X++", "X plus plus"},
        {"#1", "hash one"},
        {"R&D", "R and D"},
        {"50%", "five zero percent"},
        {"abc123", "abc one two three"},
        {"a1b2", "a one b two"},
        {"ABC123", std::nullopt},
        {"and/or", std::nullopt},
        {"AND/OR", std::nullopt},
        {"And/Or", std::nullopt},
        {"a-b", std::nullopt},
        {"hello", std::nullopt},
        {"a b#", std::nullopt},
        {"C\u00A9", "C copyright"},
        {"\u20AC5", "euro five"},
        {"x\u2122", "x trademark"},
        {"caf\u00E9#", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(word::parse, rows);
}

}  // namespace
}  // namespace textnorm::tn::en
