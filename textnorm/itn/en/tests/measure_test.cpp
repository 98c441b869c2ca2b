/*
 * Checks that a spoken quantity becomes a number and a unit symbol with a space between them. The
 * whole-phrase table and the range test use the full converter, while the later tests take it
 * apart into the number-and-unit split, the symbol lookup and the table of spoken units. A known
 * unit is not enough for a conversion, since some phrases are left as words on purpose.
 */
#include "textnorm/itn/en/measure.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace itn_en_measure_test {

namespace measure = textnorm::itn::en::measure;

// Shared by the phrase table and the symbol table; nullopt stands for a decline in both.
struct Case {
    const char* input;
    std::optional<std::string> expected;
};

TEST(EnMeasure, GoldenTable) {
    // "square", "cubic" and "per" are built into the symbol, and a bare rate has no unit before
    // the slash: "five per square meter" is "5 /m²". "five seconds" declines although the symbol
    // lookup knows "second".
    const Case cases[] = {
        {"five miles per hour", "5 mph"},
        {"minus five miles per hour", "-5 mph"},
        {"two point five kilograms", "2.5 kg"},
        {"Two Point Five Kilograms", "2.5 kg"},
        {"minus five degrees celsius", "-5 °C"},
        {"twenty percent", "20 %"},
        {"one hundred kilometers", "100 km"},
        {"five meter", "5 m"},
        {"sixty kilometers per hour", "60 km/h"},
        {"ten meters per second", "10 m/s"},
        {"three liters per minute", "3 l/min"},
        {"five square meters", "5 m²"},
        {"five square feet", "5 sq ft"},
        {"two square miles", "2 sq mi"},
        {"three cubic meters", "3 m³"},
        {"five per square meter", "5 /m²"},
        {"two per cubic foot", "2 /ft³"},
        {"seven point two gigabytes", "7.2 gb"},
        {"five kilo watt hours", "5 kWh"},
        {"three mega watt hours", "3 MWh"},
        {"ten megawatts", "10 mW"},
        {"two kilograms force per square centimeter", "2 kgf/cm²"},
        {"forty two volts", "42 v"},
        {"five c c", "5 cc"},
        {"point five liters", ".5 l"},
        {"a hundred hours", "100 h"},
        {"five seconds", std::nullopt},
        {"five bananas", std::nullopt},
        {"five kilograms per square meter", std::nullopt},
        {"kilograms", std::nullopt},
        {"minus kilograms", std::nullopt},
        {"five per banana", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(measure::parse(c.input), c.expected) << c.input;
    }
}

TEST(EnMeasure, NumbersBeyondTheRangeAreNoQuantity) {
    std::string nines;  // 39 digit words: beyond the largest 128-bit value
    // The space comes after each word here, so a unit name can be appended directly.
    for (int i = 0; i < 39; ++i) nines += "nine ";
    EXPECT_EQ(measure::parse(nines + "meters"), std::nullopt);
    EXPECT_EQ(measure::parse(nines + "kilometers per hour"), std::nullopt);
    // A number of 24 digits still fits 128 bits, so the declines above come from size and not from
    // long numbers as such.
    EXPECT_EQ(measure::parse("nine hundred ninety nine sextillion grams"), "999000000000000000000000 g");
}

// The two parts are returned before they are joined, with the sign already in the number: "minus
// five degrees celsius" gives "-5" and "°C".
TEST(EnMeasure, NumberAndUnit) {
    using Pair = std::pair<std::string, std::string>;
    // The extra parentheses around Pair are needed because the preprocessor would otherwise split
    // the macro argument at the comma inside the braces.
    EXPECT_EQ(measure::number_and_unit("minus five degrees celsius"), (Pair{"-5", "°C"}));
    EXPECT_EQ(measure::number_and_unit("five square kilometers"), (Pair{"5", "km²"}));
    EXPECT_EQ(measure::number_and_unit("five square bananas"), std::nullopt);
    EXPECT_EQ(measure::number_and_unit("five"), std::nullopt);
}

// Accepts singular and plural, ignores outer spaces, and reads a prefix spoken as its own word:
// "deci meter" is "dm".
TEST(EnMeasure, UnitSymbol) {
    const Case cases[] = {
        {"meter", "m"},   {"hour", "h"},         {" meters ", "m"},   {"kilowatt", "kW"},
        {"second", "s"},  {"minutes", "min"},    {"litre", "l"},      {"deci meter", "dm"},
        {"", std::nullopt}, {"banana", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(measure::unit_symbol(c.input), c.expected) << c.input;
    }
}

TEST(EnMeasure, UnitTableOrder) {
    const auto table = measure::unit_table();
    // Stops the test on a wrong size, since front() and back() need a table that is not empty.
    // Adding or removing a unit means changing this count.
    ASSERT_EQ(table.size(), 90U);
    EXPECT_EQ(table.front().spoken, " kilo watt hours");
    EXPECT_EQ(table.back().symbol, "%");
    for (const auto& row : table) {
        // With its leading space a spoken form cannot match inside a longer word, as "meters"
        // would in "kilometers".
        EXPECT_TRUE(row.spoken.starts_with(' ')) << row.spoken;
    }
}

}  // namespace itn_en_measure_test
