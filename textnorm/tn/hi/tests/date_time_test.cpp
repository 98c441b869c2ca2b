/*
 * Checks the Hindi date and time parsers against tables of spans and expected words, with nullopt
 * for spans that must stay unconverted. For each parser one test covers the accepted forms and
 * their limits, and a second covers spans that begin like a valid one but go on with something
 * that does not fit. Such a span must be refused whole, since a partial reading would lose text.
 */
#include "textnorm/tn/hi/date.h"
#include "textnorm/tn/hi/time.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;
namespace hi = textnorm::tn::hi;

// Numeric dates are read day first and need a year, so "15/08/1947" is accepted while "2024-08-15"
// and "15/8" are not. A decade must end in 0 with a lower-case "s". The output puts the day before
// the month even for "January 15".
TEST(HiDate, ReadsTheFourForms) {
    const OptionalGolden rows[] = {
        {"1980s", "ek hazaar nau sau assi ka dashak"},
        {"1990s", "ek hazaar nau sau nabbe ka dashak"},
        {"1995s", std::nullopt},
        {"1990S", std::nullopt},
        {"15 january", "pandrah janvari"},
        {"15 January, 2024", "pandrah janvari do hazaar chaubees"},
        {"1st may 2024", "ek mai do hazaar chaubees"},
        {"3rd March 1999.", "teen march ek hazaar nau sau ninyaanbe"},
        {"15 janvier", std::nullopt},
        {"32 january", std::nullopt},
        {"January 15, 2024", "pandrah janvari do hazaar chaubees"},
        {"january 15 2024", "pandrah janvari do hazaar chaubees"},
        {"March 3rd", "teen march"},
        {"January 15,", "pandrah janvari"},
        {"August 15, 1947!", "pandrah agast ek hazaar nau sau saintaalees"},
        {"January", std::nullopt},
        {"January 32", std::nullopt},
        {"15/08/1947", "pandrah agast ek hazaar nau sau saintaalees"},
        {"15-08-1947", "pandrah agast ek hazaar nau sau saintaalees"},
        {"26/01/1950", "chhabees janvari ek hazaar nau sau pachaas"},
        {"2024-08-15", std::nullopt},
        {"15/8", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(hi::date::parse, rows);
}

// Words that are not part of the date are never swallowed by it.
TEST(HiDate, LeavesSpansWithOtherWordsUnconverted) {
    // The two-digit "24" is not taken as a year. The trailing comma in "15 january," is refused,
    // although "January 15," is accepted in the table above.
    const OptionalGolden rows[] = {
        {"15 january 24", std::nullopt},
        {"1 may 2024 subah", std::nullopt},
        {"15 january ko aaya", std::nullopt},
        {"January 15, abc", std::nullopt},
        {"January 15 ko", std::nullopt},
        {"15 january,", std::nullopt},
    };
    expect_table(hi::date::parse, rows);
}

// Minute 0 is left unsaid, so "05:00" and "5 baj kar" both give "paanch baje".
TEST(HiTime, ReadsClockTimes) {
    const OptionalGolden rows[] = {
        {"5:30", "paanch baj kar tees minat"},
        {"05:00", "paanch baje"},
        {"0:00", "shunya baje"},
        {"23:59", "teis baj kar unsath minat"},
        {"24:00", std::nullopt},
        {"5:60", std::nullopt},
        {"5 baje", "paanch baje"},
        {"5baje", "paanch baje"},
        {"5 BAJE", "paanch baje"},
        {"5 baj kar 30 minat", "paanch baj kar tees minat"},
        {"5 baj kar 30", "paanch baj kar tees minat"},
        {"5 baj kar 30 minute", "paanch baj kar tees minat"},
        {"5 baj kar", "paanch baje"},
        {"abc baje", std::nullopt},
        {"24 baje", std::nullopt},
        {"baje", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(hi::time::parse, rows);
}

// A minute that cannot be said, or words after the hour that are no minute,
// leave the span unconverted instead of being dropped.
TEST(HiTime, NeverDropsTheMinutes) {
    // 99999999999 does not fit in 32 bits, so it fails while being read as digits, whereas 75 is
    // read and then fails the limit of 59.
    const OptionalGolden rows[] = {
        {"5 baj kar 75 minat", std::nullopt},
        {"5 baj kar 99999999999 minat", std::nullopt},
        {"5 baje 30 minat", std::nullopt},
        {"5 baj kar abc", std::nullopt},
        {"5 baje.", std::nullopt},
    };
    expect_table(hi::time::parse, rows);
}

}  // namespace
