/*
 * Checks four Spanish classes against tables of input and expected words, where std::nullopt means
 * that the class must decline the text. The tables pin the boundaries between classes as well as
 * the wording: what the decimal class leaves alone may be a cardinal. The last test covers where a
 * unit may begin.
 */
#include "textnorm/tn/es/cardinal.h"
#include "textnorm/tn/es/decimal.h"
#include "textnorm/tn/es/measure.h"
#include "textnorm/tn/es/number_words.h"
#include "textnorm/tn/es/whitelist.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace textnorm::tn::es {
namespace {

using test_support::OptionalGolden;

TEST(SpanishWhitelist, ExactKeysOnly) {
    // " No " shows that outer spaces are trimmed; "sra." and "S.A" show that case and the final
    // full stop count.
    const OptionalGolden rows[] = {
        {"Sr.", "señor"},
        {"Srta.", "señorita"},
        {"Sra.", "señora"},
        {"etc.", "etcétera"},
        {"Cia.", "compañía"},
        {"S.A.", "sociedad anónima"},
        {"p.ej.", "por ejemplo"},
        {" No ", "número"},
        {"sra.", std::nullopt},
        {"S.A", std::nullopt},
    };
    test_support::expect_table(whitelist::parse, rows);
}

TEST(SpanishCardinal, GroupedWholeNumbers) {
    // A space, full stop, comma or U+00A0 may group thousands, but U+202F may not, and "12 34"
    // fails because its last group has two digits. 9223372036854775808 is one more than a signed
    // 64-bit integer holds.
    const OptionalGolden rows[] = {
        {"1 234", "mil doscientos treinta y cuatro"},
        {"1.234", "mil doscientos treinta y cuatro"},
        {"1,234", "mil doscientos treinta y cuatro"},
        {"1\u00A0234", "mil doscientos treinta y cuatro"},
        {"-21", "menos veintiuno"},
        {"1000000000", "mil millones"},
        {"1\u202F234", std::nullopt},
        {"12 34", std::nullopt},
        {"-", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"abc", std::nullopt},
        {"12,345.6", std::nullopt},  // the full stop is a decimal point
    };
    test_support::expect_table(cardinal::parse, rows);
    // The lowest 64-bit value has no positive counterpart of the same width, so it is checked
    // apart from ordinary negatives.
    EXPECT_EQ(cardinal::parse("-9223372036854775808"), number_to_words(INT64_MIN));
}

TEST(SpanishDecimal, CommaOrPointAndScale) {
    // The point changes its role with its surroundings: "1.000" is grouped and declined, "1.000,5"
    // is grouped with a decimal comma, and "0.500" and "1234.567" are decimals, since a leading
    // zero or four leading digits rule out grouping. The scale is spoken as written, hence "dos
    // billón" with the singular. The two longest numbers show that the whole part must fit a
    // signed 64-bit integer.
    const OptionalGolden rows[] = {
        {"3,14", "tres coma uno cuatro"},
        // A full stop before exactly three digits groups thousands: the cardinal reads "1.000".
        {"1.000", std::nullopt},
        {"2.500", std::nullopt},
        {"12.345,6", "doce mil trescientos cuarenta y cinco coma seis"},
        {"1.5", "uno coma cinco"},
        {"1.5000", "uno coma cinco cero cero cero"},
        {"0.500", "cero coma cinco cero cero"},
        {"1234.567", "mil doscientos treinta y cuatro coma cinco seis siete"},
        {"-0.5", "menos cero coma cinco"},
        {",5", "cero coma cinco"},
        {"2,5 millones", "dos coma cinco millones"},
        {"2,5millones", "dos coma cinco millones"},
        {"1,5 mil millones", "uno coma cinco mil millones"},
        {"3,2 billón", "tres coma dos billón"},
        {"-9223372036854775808,5", "menos nueve trillones doscientos veintitrés mil trescientos setenta y dos "
                                   "billones treinta y seis mil ochocientos cincuenta y cuatro millones "
                                   "setecientos setenta y cinco mil ochocientos ocho coma cinco"},
        {"9223372036854775808,5", std::nullopt},
        {"3", std::nullopt},
        {"3,", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1.000,5", "mil coma cinco"},
        {"millones", std::nullopt},
    };
    test_support::expect_table(decimal::parse, rows);
}

TEST(SpanishMeasure, NumberAndUnit) {
    // "5km" is read but "5m" is not, so a lone "m" needs a space before it. "1,2,5 kg" splits at
    // its first comma, and the digits after it are spelled one by one. "1.000 km" is a thousand,
    // whereas "1.5 km" is a decimal.
    const OptionalGolden rows[] = {
        {"5 km", "cinco kilómetros"},
        {"5km", "cinco kilómetros"},
        {"1 km", "un kilómetro"},
        {"21 km", "veintiún kilómetros"},
        {"31 kg", "treinta y un kilogramos"},
        {"-1 m", "menos un metro"},
        {"5 m", "cinco metros"},
        {"100%", "cien por ciento"},
        {"100 %", "cien por ciento"},
        {"20\u00B0C", "veinte grados celsius"},
        {"1 \u00B0C", "un grado celsius"},
        {"1,5 kg", "uno coma cinco kilogramos"},
        {"1.5 kg", "uno coma cinco kilogramos"},
        {",5 kg", "cero coma cinco kilogramos"},
        {"1,2,5 kg", "uno coma dos cinco kilogramos"},
        {"1 000 km", "mil kilómetros"},
        {"1.000 km", "mil kilómetros"},
        {"2.500 km", "dos mil quinientos kilómetros"},
        {"1.5 km", "uno coma cinco kilómetros"},
        {"5 km/h", "cinco kilómetros por hora"},
        {"5m", std::nullopt},
        {"5 ms", std::nullopt},
        {"1.234,5 kg", "mil doscientos treinta y cuatro coma cinco kilogramos"},
        {"km", std::nullopt},
        {"9223372036854775808 km", std::nullopt},
    };
    test_support::expect_table(measure::parse, rows);
}

TEST(SpanishMeasure, UnitBoundary) {
    // The same unit passes after a space and fails directly behind the digit; "km" and "%" may
    // touch the number.
    EXPECT_TRUE(measure::ends_with_unit("5 m", "m"));
    EXPECT_FALSE(measure::ends_with_unit("5m", "m"));
    EXPECT_TRUE(measure::ends_with_unit("5km", "km"));
    EXPECT_TRUE(measure::ends_with_unit("50%", "%"));
    // The "h" in "km/h" belongs to the longer unit, so it must not count as hours.
    EXPECT_FALSE(measure::ends_with_unit("5 km/h", "h"));
    EXPECT_TRUE(measure::ends_with_unit("h", "h"));
    // Update this together with the array size in measure.cpp when a unit is added or removed.
    EXPECT_EQ(measure::UNITS.size(), 35U);
}

}  // namespace
}  // namespace textnorm::tn::es
