/*
 * Pins the number words on their own, apart from the class parsers that build on them. The table
 * covers each place where "ling" appears or stays out, each scale word, and both ends of the int64
 * range. A second test covers spelling digit by digit, where everything except ASCII digits is
 * skipped.
 */
#include "textnorm/tn/zh/number_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace textnorm::tn::zh {
namespace {

struct Reading {
    std::int64_t value;
    std::string_view words;
};

TEST(ZhNumberWords, CountingSystemReadings) {
    // "yi" is both the digit one and the scale word for 100000000, so 100010000 reads "yi yi yi
    // wan": one yi, one wan. 10010000 is 1001 wan, which puts the "ling" inside the group. The
    // last row has a magnitude one above the int64 maximum, so it would break if the value were
    // negated as a signed number.
    const Reading cases[] = {
        {0, "ling"},
        {-5, "fu wu"},
        {10, "shi"},
        {12, "shi er"},
        {15, "shi wu"},
        {20, "er shi"},
        {100, "yi bai"},
        {101, "yi bai ling yi"},
        {110, "yi bai yi shi"},
        {115, "yi bai yi shi wu"},
        {200, "er bai"},
        {1000, "yi qian"},
        {1001, "yi qian ling yi"},
        {1010, "yi qian ling yi shi"},
        {1100, "yi qian yi bai"},
        {1201, "yi qian er bai ling yi"},
        {2000, "er qian"},
        {10000, "yi wan"},
        {10001, "yi wan ling yi"},
        {10010, "yi wan ling shi"},
        {12345, "yi wan er qian san bai si shi wu"},
        {20000, "er wan"},
        {100000, "shi wan"},
        {110000, "shi yi wan"},
        {1000000, "yi bai wan"},
        {10010000, "yi qian ling yi wan"},
        {100000000, "yi yi"},
        {100000001, "yi yi ling yi"},
        {100010000, "yi yi yi wan"},
        {123456789, "yi yi er qian san bai si shi wu wan liu qian qi bai ba shi jiu"},
        {1000000000000, "yi zhao"},
        {10000000000000000, "yi jing"},
        {std::numeric_limits<std::int64_t>::max(),
         "jiu bai er shi er jing san qian san bai qi shi er zhao san bai liu shi ba yi wu qian si bai qi shi qi wan "
         "wu qian ba bai ling qi"},
        {std::numeric_limits<std::int64_t>::min(),
         "fu jiu bai er shi er jing san qian san bai qi shi er zhao san bai liu shi ba yi wu qian si bai qi shi qi "
         "wan wu qian ba bai ling ba"},
    };
    // Streaming the value names the failing row, since all rows share this one line.
    for (const auto& c : cases) EXPECT_EQ(number_to_words(c.value), c.words) << c.value;
}

TEST(ZhNumberWords, SpellsAsciiDigitsOnly) {
    EXPECT_EQ(spell_digits("010-8888"), "ling yi ling ba ba ba ba");
    EXPECT_EQ(spell_digits(""), "");
    EXPECT_EQ(spell_digits("abc\xef\xbc\x91"), "");  // a full-width one is not an ASCII digit
    // Compares the words themselves, which holds the telephone wrapper to the same reading as the
    // function it forwards to.
    EXPECT_EQ(telephone::digit_words("2"), digit_words("2"));
}

}  // namespace
}  // namespace textnorm::tn::zh
