/*
 * Checks the reader for amounts with units, and the unit table behind it. The first test runs
 * whole spans, from simple weights to rates, products and very large numbers. The second looks at
 * the table itself, for repeated keys and for lookups that depend on case.
 */
#include "textnorm/tn/en/measure.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <set>

namespace textnorm::tn::en::measure {
namespace {

using test_support::expect_table;
using test_support::OptionalGolden;

// The unit is singular after 1 or -1, but plural after "1.0". "5 m" needs its space, while "5km"
// does not. "1990 s" is refused because the date reader takes it as a decade, yet "1995 s" is
// seconds. "m2" is read after a product such as "10x20" but not after a single number. Whole
// numbers go up to 2^128 - 1, whereas a decimal stops at 2^63 - 1 before its point.
TEST(MeasureClass, GoldenTable) {
    static const OptionalGolden rows[] = {
        {"5 m", "five meters"},
        {"5m", std::nullopt},
        {"5km", "five kilometers"},
        {" 5 km ", "five kilometers"},
        {"1 kg", "one kilogram"},
        {"-1 kg", "minus one kilogram"},
        {"0 kg", "zero kilograms"},
        {"105 kg", "one hundred and five kilograms"},
        {"2.5 kg", "two point five kilograms"},
        {"1.0 kg", "one point zero kilograms"},
        {"-2.5 kg", "minus two point five kilograms"},
        {".5 kg", "zero point five kilograms"},
        {"5. kg", std::nullopt},
        {"1.2.3 kg", std::nullopt},
        {"1,000 km", "one thousand kilometers"},
        {"20\u00B0C", "twenty degrees Celsius"},
        {"20 C", "twenty degrees Celsius"},
        {"20C", std::nullopt},
        {"90\u00B0", "ninety degrees"},
        {"100%", "one hundred percent"},
        {"1%", "one percent"},
        {"60km/h", "sixty kilometers per hour"},
        {"5 kg/h", "five kilograms per hour"},
        {"5/h", "five per hour"},
        {"1,000/h", "one thousand per hour"},
        {"5 kg/xyz", std::nullopt},
        {"abc/h", std::nullopt},
        {"5 sq ft", "five square feet"},
        {"5 Million km", "five million kilometers"},
        {"1 million km", "one million kilometers"},
        {"1.5 million km", std::nullopt},
        {"1990 s", std::nullopt},
        {"1995 s", "one thousand nine hundred and ninety five seconds"},
        {"10x20 m2", "ten by twenty square meters"},
        {"3X4 km\u00B3", "three by four cubic kilometers"},
        {"5 m2", std::nullopt},
        {"10x20 ft\u00B2", std::nullopt},
        {"2.5-inch", "two point five inch"},
        {"1.5X", "one point five x"},
        {"2-inch", std::nullopt},
        {"+5 kg", std::nullopt},
        {"5 psi", "five p s i"},
        {"1 \u00B0K", "one kelvin"},
        {"3 hrs", "three hours"},
        {"kg", std::nullopt},
        {"", std::nullopt},
        {"340282366920938463463374607431768211455 kg",
         "three hundred forty undecillion two hundred eighty two decillion three hundred sixty six nonillion "
         "nine hundred twenty octillion nine hundred thirty eight septillion four hundred sixty three sextillion "
         "four hundred sixty three quintillion three hundred seventy four quadrillion six hundred seven trillion "
         "four hundred thirty one billion seven hundred sixty eight million two hundred eleven thousand four "
         "hundred and fifty five kilograms"},
        {"340282366920938463463374607431768211456 kg", std::nullopt},
        {"9223372036854775808.5 kg", std::nullopt},
    };
    expect_table(parse, rows);
}

TEST(MeasureUnits, KeysAreUniqueAndFound) {
    EXPECT_EQ(UNITS.size(), 58u);
    std::set<std::string_view> keys;
    // insert reports false for a key already present, so a repeated symbol fails and is named in
    // the message.
    for (const auto& row : UNITS) EXPECT_TRUE(keys.insert(row.symbol).second) << row.symbol;
    // Guards the dereference on the next line, which would be undefined on an empty result.
    ASSERT_TRUE(lookup_unit("L"));
    EXPECT_EQ(lookup_unit("L")->plural, "liters");
    // Case counts in unit symbols: "kg" is read in the table above, "KG" is not found.
    EXPECT_FALSE(lookup_unit("KG"));
}

}  // namespace
}  // namespace textnorm::tn::en::measure
