/*
 * Checks the Japanese time reader in two written forms, digits with a colon and digits with the
 * hour and minute characters, and then the function that puts a given hour and minute into words.
 * Both forms share the same spoken result, so the tables differ mainly in what they accept.
 */
#include "textnorm/tn/ja/time.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;

TEST(JaTime, ClockForm) {
    // Hours ending in 4, 7 and 9 use "yo", "shichi" and "ku"; minutes do not. The last number word
    // picks the minute form, so 11 is "juu ippun" and 30 is "san juppun". 4294967305 is 2^32 + 9
    // and would pass as 9 if cut to 32 bits, so the range check has to see the full value.
    const OptionalGolden rows[] = {
        {"0:00", "zero ji"},
        {"4:00", "yo ji"},
        {"7:00", "shichi ji"},
        {"9:30", "ku ji san juppun"},
        {"14:00", "juu yo ji"},
        {"17:05", "juu shichi ji go fun"},
        {"19:09", "juu ku ji kyuu fun"},
        {"23:59", "ni juu san ji go juu kyuu fun"},
        {"9:10", "ku ji juppun"},
        {"9:11", "ku ji juu ippun"},
        {"9:15", "ku ji juu go fun"},
        {"9:50", "ku ji go juppun"},
        {"7:27", "shichi ji ni juu nana fun"},
        {"12:21", "juu ni ji ni juu ippun"},
        {"1:01", "ichi ji ippun"},
        {"3:03", "san ji sanpun"},
        {"6:06", "roku ji roppun"},
        {"8:08", "hachi ji happun"},
        {"8:44", "hachi ji yon juu yonpun"},
        {"9 : 30", "ku ji san juppun"},
        {"24:00", std::nullopt},
        {"9:60", std::nullopt},
        {":30", std::nullopt},
        {"9:", std::nullopt},
        {"9:30:15", std::nullopt},
        {"-1:30", std::nullopt},
        {"4294967305:00", std::nullopt},
    };
    expect_table(textnorm::tn::ja::time::parse, rows);
}

TEST(JaTime, KanjiForm) {
    const OptionalGolden rows[] = {
        {"9\u664230\u5206", "ku ji san juppun"},
        {"9\u664230", "ku ji san juppun"},
        {"9\u6642", "ku ji"},
        {"9\u6642\u5206", "ku ji"},
        {"9\u6642 30 ", "ku ji san juppun"},
        {"14\u664220\u5206", "juu yo ji ni juppun"},
        {"9 \u6642", std::nullopt},
        {"\u664230\u5206", std::nullopt},
        {"9\u6642\u534A", std::nullopt},
        {"9\u664260\u5206", std::nullopt},
        {"24\u6642", std::nullopt},
        {"9\u6642 30\u5206", std::nullopt},
        // Text after the minute mark is not read, so it is not a time.
        {"9\u664230\u5206\u3054\u308D", std::nullopt},
    };
    expect_table(textnorm::tn::ja::time::parse, rows);
}

TEST(JaTime, VerbalizeMinuteZeroIsTheHourAlone) {
    // Minute zero adds no words, the same result as 9:00 or an hour written alone.
    EXPECT_EQ(textnorm::tn::ja::time::verbalize(9, 0), "ku ji");
    // A full ten ends in "juppun" in place of "juu", so 40 is "yon juppun".
    EXPECT_EQ(textnorm::tn::ja::time::verbalize(10, 40), "juu ji yon juppun");
    EXPECT_EQ(textnorm::tn::ja::time::verbalize(20, 2), "ni juu ji ni fun");
}

}  // namespace
