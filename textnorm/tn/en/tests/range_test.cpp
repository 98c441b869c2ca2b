/*
 * Tests how two-sided spans are spoken, with each side read on its own and joined by "to", next to
 * sums, "4x4" and "mid-" forms. One table fixes the literal wording. The other test builds its
 * expected text from the date, money and measure parsers, so ranges must stay in step with them.
 */
#include "textnorm/tn/en/date.h"
#include "textnorm/tn/en/measure.h"
#include "textnorm/tn/en/money.h"
#include "textnorm/tn/en/range.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::en::range {
namespace {

using test_support::expect_table;
using test_support::OptionalGolden;

TEST(RangeClass, GoldenTable) {
    static const OptionalGolden rows[] = {
        {"4x4", "four x four"},
        {"5+3", "five plus three"},
        {"a+b", std::nullopt},
        {"a+b-c", std::nullopt},  // the sum fails and nothing else is tried
        {"9am-5pm", "nine AM to five PM"},
        {"10:00-11:30", "ten o'clock to eleven thirty"},
        {"5-10 kg", "five to ten kilograms"},
        {"x-10 kg", std::nullopt},
        {"5-10", "five to ten"},
        {"5 - 10", "five to ten"},
        {"2\u20130", "two to zero"},
        {"11 \u2013 1", "eleven to one"},
        {"5-ten", std::nullopt},
        {"-5", std::nullopt},
        {"5-", std::nullopt},
        {"1990-1995", "nineteen ninety to nineteen ninety five"},
        {"1990-95", "nineteen ninety to ninety five"},
        {"2000-2009", "two thousand to two thousand nine"},
        {"$5-10", std::nullopt},
        {"$5-$x", std::nullopt},
        {"mid-air", std::nullopt},
        {"mid-", std::nullopt},
        {"ab", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(parse, rows);
}

TEST(RangeClass, SidesComeFromTheirClasses) {
    EXPECT_EQ(parse("$5-$10"), *money::parse("$5") + " to " + *money::parse("$10"));
    EXPECT_EQ(parse("\u00A31.50-\u00A32"), *money::parse("\u00A31.50") + " to " + *money::parse("\u00A32"));
    const auto decade = date::parse("1990s");
    // Stops the test before the optional is dereferenced below.
    ASSERT_TRUE(decade);
    EXPECT_EQ(parse("mid-1990s"), "mid " + *decade);
    const auto eighties = date::parse("1980s");
    ASSERT_TRUE(eighties);
    EXPECT_EQ(parse("1980s-1990s"), *eighties + " to " + *decade);
    EXPECT_EQ(parse("5-10%"), "five to " + *measure::parse("10%"));
}

}  // namespace
}  // namespace textnorm::tn::en::range
