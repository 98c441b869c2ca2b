// Long inputs reach the converters whole through the expression entry: every
// converter must answer without deep recursion or quadratic work.

#include "textnorm/itn/de/cardinal.h"
#include "textnorm/itn/de/date.h"
#include "textnorm/itn/de/decimal.h"
#include "textnorm/itn/de/electronic.h"
#include "textnorm/itn/de/fraction.h"
#include "textnorm/itn/de/measure.h"
#include "textnorm/itn/de/money.h"
#include "textnorm/itn/de/ordinal.h"
#include "textnorm/itn/de/punctuation.h"
#include "textnorm/itn/de/telephone.h"
#include "textnorm/itn/de/time.h"
#include "textnorm/itn/de/whitelist.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace de = textnorm::itn::de;

namespace {

using Convert = std::function<std::optional<std::string>(std::string_view)>;

// Leaves a space after the last word too, so callers can append a closing word directly.
std::string repeated(std::string_view word, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += word;
        out += ' ';
    }
    return out;
}

// The inputs repeat words the converters look for, such as "uhr", "vor", "komma" and "euro", so
// they get past cheap word checks and into the parsing steps. No time is asserted; excess work
// shows as a slow run and deep recursion as a crash.
TEST(DeLongInput, EveryConverterDeclinesLongNonsense) {
    const Convert converters[] = {de::whitelist::parse, de::punctuation::parse, de::time::parse,
                                  de::date::parse,      de::money::parse,       de::measure::parse,
                                  de::ordinal::parse,   de::fraction::parse,    de::decimal::parse,
                                  de::cardinal::parse,  de::telephone::parse};
    const std::string inputs[] = {
        repeated("hundert", 30000) + "zwanzigstel",
        repeated("drei und", 30000) + "euro zwanzig cent",
        repeated("januar", 30000) + "uhr",
        repeated("komma", 30000) + "millionen euro",
        repeated("viertel vor", 30000),
        repeated("m", 30000) + "uhr m e z",
    };
    for (const auto& input : inputs) {
        for (const auto& convert : converters) {
            // Prints the first 40 bytes of the input, as a whole one runs to at least 60000.
            EXPECT_EQ(convert(input), std::nullopt) << input.substr(0, 40);
        }
    }
}

TEST(DeLongInput, LongDigitRunsAndAddresses) {
    const std::string digits = repeated("eins", 30000);
    const auto phone = de::telephone::parse(digits);
    ASSERT_TRUE(phone.has_value());
    // Four digits go in parentheses and the other 29996 are split into two halves of 14998.
    EXPECT_EQ(phone->size(), 30000U + 4);  // parentheses, space and hyphen
    const auto address = de::electronic::parse(repeated("a punkt", 30000) + "b");
    ASSERT_TRUE(address.has_value());
    // The address has 30001 letters joined by 30000 dots.
    EXPECT_EQ(address->size(), 60001U);
}

}  // namespace
