// Numbers past the signed 128-bit range are not numbers: every converter that
// reads one declines instead of writing a wrapped value.
#include "textnorm/itn/es/cardinal.h"
#include "textnorm/itn/es/date.h"
#include "textnorm/itn/es/decimal.h"
#include "textnorm/itn/es/fraction.h"
#include "textnorm/itn/es/measure.h"
#include "textnorm/itn/es/money.h"
#include "textnorm/itn/es/telephone.h"
#include "textnorm/itn/es/time.h"

#include <gtest/gtest.h>

#include <string>

namespace es = textnorm::itn::es;

namespace {

// 10^15 * 10^24 = 10^39, past the range (about 1.7 * 10^38).
const std::string kTooLarge = "mil mil mil mil mil cuatrillones";
// 10^35, inside the range.
const std::string kLarge = "cien mil mil mil cuatrillones";

// kLarge is 100 * 1000^3 * 10^24 = 10^35, hence the 35 zeros. It is far above 64 bits, so these
// checks fail if a converter narrows the value on its way to text.
TEST(EsOverflow, LargestValuesStillRead) {
    EXPECT_EQ(es::cardinal::parse(kLarge), "1" + std::string(35, '0'));
    EXPECT_EQ(es::cardinal::parse("menos " + kLarge), "-1" + std::string(35, '0'));
    EXPECT_EQ(es::money::parse(kLarge + " euros"), "€1" + std::string(35, '0'));
}

// Puts the oversized number in a different place for each converter: whole part, amount, year,
// century, numerator, quantity, minutes and extension. The words around it do not rescue the span;
// one unreadable number declines all of it.
TEST(EsOverflow, EveryReaderDeclines) {
    EXPECT_FALSE(es::cardinal::words_to_number(kTooLarge).has_value());
    EXPECT_FALSE(es::cardinal::parse(kTooLarge).has_value());
    EXPECT_FALSE(es::cardinal::parse("menos " + kTooLarge).has_value());
    EXPECT_FALSE(es::decimal::parse(kTooLarge + " coma cinco").has_value());
    // Here "dos" opens the group, so the number before "millones" is already 2 * 10^39.
    EXPECT_FALSE(es::decimal::parse("dos " + kTooLarge + " millones").has_value());
    EXPECT_FALSE(es::money::parse(kTooLarge + " dólares").has_value());
    EXPECT_FALSE(es::money::parse(kTooLarge + " millones de dólares").has_value());
    // The day and month are readable on their own, but the converter must not drop the year and
    // return "5 de mayo".
    EXPECT_FALSE(es::date::parse("cinco de mayo de " + kTooLarge).has_value());
    EXPECT_FALSE(es::date::parse("siglo " + kTooLarge).has_value());
    EXPECT_FALSE(es::fraction::parse(kTooLarge + " cuartos").has_value());
    EXPECT_FALSE(es::measure::parse(kTooLarge + " kilómetros").has_value());
    EXPECT_FALSE(es::time::parse("las cinco y " + kTooLarge).has_value());
    EXPECT_FALSE(es::telephone::parse("uno dos extensión " + kTooLarge).has_value());
}

}  // namespace
