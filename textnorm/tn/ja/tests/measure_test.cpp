/*
 * Checks the Japanese measure reader from whole spans down to its unit table. The parse tables fix
 * how a number and a unit symbol combine and which spans are refused. The later tests take the
 * parts one at a time: which unit is chosen when several keys end the text, where a key may stand,
 * and that no symbol occurs twice in the table.
 */
#include "textnorm/tn/ja/measure.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;
namespace measure = textnorm::tn::ja::measure;

TEST(JaMeasure, ReadsNumberAndUnit) {
    // The sign belongs to the number before the range is checked: -9223372036854775808 is read,
    // while the same digits without a minus exceed the signed 64-bit maximum and are refused. It
    // also survives a zero integer part, so "-0 km" and "-.5 km" both begin with "mainasu". Case
    // matters for some symbols: "5 M" is refused although "5 m" is read, yet "L" and "l" are both
    // litres.
    const OptionalGolden rows[] = {
        {"5 km", "go kiromeetoru"},
        {"5km", "go kiromeetoru"},
        {"5 m", "go meetoru"},
        {"100 km/h", "hyaku kiromeetoru mai ji"},
        {"3 m/s", "san meetoru mai byou"},
        {"-3 \u00B0C", "mainasu san do"},
        {"- 3\u00B0F", "mainasu san do"},
        {"50%", "go juu paasento"},
        {"1.5 kg", "ichi ten go kiroguramu"},
        {"-1.5 kg", "mainasu ichi ten go kiroguramu"},
        {"1,5 kg", "ichi ten go kiroguramu"},
        {".5 km", "zero ten go kiromeetoru"},
        {"2 L", "ni rittoru"},
        {"2 l", "ni rittoru"},
        {"3 kHz", "san kiroherutsu"},
        {"3kHz", "san kiroherutsu"},
        {"10 min", "juu fun"},
        {"8 GB", "hachi gigabaito"},
        {"1 000 km", "sen kiromeetoru"},
        {"9223372036854775807 mm", "kyuu hyaku ni juu ni kei sanzen sanbyaku nana juu ni chou sanbyaku roku juu "
                                   "hachi oku go sen yon hyaku nana juu nana man go sen happyaku nana mirimeetoru"},
        {"9223372036854775808 mm", std::nullopt},
        {"-9223372036854775808 mm", "mainasu kyuu hyaku ni juu ni kei sanzen sanbyaku nana juu ni chou sanbyaku "
                                    "roku juu hachi oku go sen yon hyaku nana juu nana man go sen happyaku hachi "
                                    "mirimeetoru"},
        {"-9223372036854775809 mm", std::nullopt},
        {"-0 km", "mainasu zero kiromeetoru"},
        {"-.5 km", "mainasu zero ten go kiromeetoru"},
        {"5m", std::nullopt},
        {"5 M", std::nullopt},
        {"1.000.000 km", std::nullopt},
        {"km", std::nullopt},
        {"- km", std::nullopt},
        {"abc km", std::nullopt},
        {"5 kmh", std::nullopt},
        {"5", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(measure::parse, rows);
}

// A thousands separator is not a decimal mark.
TEST(JaMeasure, ThousandsCommasGroup) {
    // Each comma is judged by the digits around it: "1,234.5" is grouped and then has a fraction,
    // whereas "12,34" has no three-digit group, so its comma is a decimal mark and the rest is
    // spelled "san yon".
    const OptionalGolden rows[] = {
        {"1,000 km", "sen kiromeetoru"},
        {"1,234.5 km", "sen ni hyaku san juu yon ten go kiromeetoru"},
        {"12,345,678 m", "sen ni hyaku san juu yon man go sen roppyaku nana juu hachi meetoru"},
        {"12,34 m", "juu ni ten san yon meetoru"},
    };
    expect_table(measure::parse, rows);
}

// A short key can also be the tail of a longer one, and picking it would leave letters stuck to
// the number: taking "in" from "5 min" leaves "5 m", which is no number.
TEST(JaMeasure, LongestUnitWins) {
    // "km/h" beats "h"; "mph" beats "h"; "kHz" beats "Hz"; "min" beats "in".
    EXPECT_EQ(measure::parse("60 mph"), "roku juu mairu mai ji");
    EXPECT_EQ(measure::parse("60 km/h"), "roku juu kiromeetoru mai ji");
    EXPECT_EQ(measure::parse("5 GHz"), "go gigaherutsu");
    EXPECT_EQ(measure::parse("5 min"), "go fun");
    // The short key must still work when it stands alone.
    EXPECT_EQ(measure::parse("5 in"), "go inchi");
}

// A key may stand if it is the whole text or follows a space; after a digit it may stand only if
// it is not a single letter. So "5m" is refused but "5km" and "5%" pass. After a letter no key
// here stands, which keeps "m" from matching inside "5 km".
TEST(JaMeasure, UnitBoundary) {
    struct Case {
        std::string_view text;
        std::string_view key;
        bool ends;
    };
    // The row with "k" and "km" covers a text shorter than the key, where there is no earlier
    // character to look at.
    const Case cases[] = {
        {"5 m", "m", true},      {"5m", "m", false},     {"m", "m", true},          {"5 km", "m", false},
        {"5km", "km", true},     {"xkm", "km", false},   {"5 km", "km", true},      {"k", "km", false},
        {"5\u00B0C", "\u00B0C", true}, {"x\u00B0C", "\u00B0C", false}, {"5%", "%", true}, {"a%", "%", false},
    };
    for (const auto& c : cases) EXPECT_EQ(measure::ends_with_unit(c.text, c.key), c.ends) << c.text << " " << c.key;
}

// A repeated symbol would give one text two possible rows, and the reading would then depend on
// table order.
TEST(JaMeasure, TableKeysAreUnique) {
    std::set<std::string_view> keys;
    // insert() returns false in its second member when the symbol is already in the set, so the
    // message names the duplicate itself.
    for (const auto& row : measure::UNITS) EXPECT_TRUE(keys.insert(row.symbol).second) << row.symbol;
    // Adding or removing a unit means changing this count too.
    EXPECT_EQ(keys.size(), 37U);
}

}  // namespace
