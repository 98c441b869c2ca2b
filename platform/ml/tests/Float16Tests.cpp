/*
 * Checks conversion between float and 16-bit half floats, first one value at a time and then in
 * bulk. Tables of known bit patterns fix the scalar functions: exact values, rounding, overflow
 * and underflow. An exhaustive round trip covers the half values that are not NaN. The bulk
 * functions are then compared with the scalar ones, so the scalar tests carry the weight of
 * correctness.
 */
#include "platform/ml/Float16.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace platform::ml {
namespace float16_tests {

// One expected conversion; the text is printed when its check fails.
struct Case {
    float value;
    std::uint16_t bits;
    const char* what;
};

// Values exactly representable in half: both directions must agree.
const Case exactCases[] = {
    {0.0f, 0x0000, "zero"},
    {-0.0f, 0x8000, "negative zero"},
    {1.0f, 0x3c00, "one"},
    {-2.0f, 0xc000, "minus two"},
    {65504.0f, 0x7bff, "largest half"},
    {-65504.0f, 0xfbff, "most negative half"},
    {std::ldexp(1.0f, -14), 0x0400, "smallest normal"},
    {std::ldexp(1.0f, -24), 0x0001, "smallest subnormal"},
    {-std::ldexp(1.0f, -24), 0x8001, "negative smallest subnormal"},
    {std::ldexp(1023.0f, -24), 0x03ff, "largest subnormal"},
    {std::ldexp(1.0f, -15), 0x0200, "subnormal power of two"},
    {std::numeric_limits<float>::infinity(), 0x7c00, "infinity"},
    {-std::numeric_limits<float>::infinity(), 0xfc00, "minus infinity"},
};

TEST(Float16, ExactValuesConvertBothWays) {
    for (const auto& c : exactCases) {
        EXPECT_EQ(floatToFloat16(c.value), c.bits) << c.what;
        const float back = float16ToFloat(c.bits);
        EXPECT_EQ(back, c.value) << c.what;
        // Negative zero equals zero in a float comparison, so the sign needs its own check.
        EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.what;
    }
}

// Float values between halves: round to nearest, ties to even.
const Case roundingCases[] = {
    {65519.0f, 0x7bff, "below the overflow tie"},
    {65520.0f, 0x7c00, "overflow tie goes to infinity"},
    {1.0e6f, 0x7c00, "overflow"},
    {-1.0e6f, 0xfc00, "negative overflow"},
    {1.0f + std::ldexp(1.0f, -11), 0x3c00, "tie after 1 goes to even 1"},
    {1.0f + 3.0f * std::ldexp(1.0f, -11), 0x3c02, "tie after 1+ulp goes to even"},
    {1.0f + std::ldexp(1.0f, -11) + std::ldexp(1.0f, -20), 0x3c01, "just above a tie rounds up"},
    {std::ldexp(1.0f, -25), 0x0000, "half the smallest subnormal goes to even zero"},
    {std::ldexp(1.0f, -25) * 1.0000001f, 0x0001, "just above half the smallest subnormal"},
    {std::ldexp(3.0f, -25), 0x0002, "subnormal tie goes to even"},
    {std::ldexp(1.0f, -30), 0x0000, "far below the subnormals"},
    {-std::ldexp(1.0f, -30), 0x8000, "negative underflow keeps the sign"},
    {std::ldexp(2047.0f, -25), 0x0400, "largest subnormal rounds up into the normals"},
    {std::numeric_limits<float>::denorm_min(), 0x0000, "float subnormal"},
};

// Tests one direction only, since a rounded value cannot be recovered. For instance 65520 lies
// halfway between 65504 and 65536, the next step that a half cannot hold, so it becomes infinity,
// while 65519 still rounds down.
TEST(Float16, RoundsToNearestEven) {
    for (const auto& c : roundingCases) EXPECT_EQ(floatToFloat16(c.value), c.bits) << c.what;
}

TEST(Float16, NaNStaysNaNWithItsSign) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::uint16_t bits = floatToFloat16(nan);
    // A NaN has all exponent bits set and a non-zero mantissa; with a zero mantissa the same
    // exponent would mean infinity.
    EXPECT_EQ(bits & 0x7c00, 0x7c00);
    EXPECT_NE(bits & 0x03ff, 0);
    EXPECT_TRUE(std::isnan(float16ToFloat(bits)));
    EXPECT_TRUE(std::signbit(float16ToFloat(floatToFloat16(-nan))));
    // A payload only in the low float bits must not turn into infinity.
    const float lowPayload = std::bit_cast<float>(0x7f800001u);
    // A float mantissa has 23 bits and a half has 10, so dropping the low 13 bits alone would
    // leave 0x7c00 here.
    EXPECT_TRUE(std::isnan(float16ToFloat(floatToFloat16(lowPayload))));
    EXPECT_TRUE(std::isnan(float16ToFloat(0x7c01)));
    EXPECT_TRUE(std::isnan(float16ToFloat(0xfe00)));
}

TEST(Float16, EveryHalfSurvivesARoundTrip) {
    // The counter is wider than 16 bits because a uint16_t would wrap after 0xffff and the loop
    // would never end.
    for (std::uint32_t bits = 0; bits <= 0xffff; ++bits) {
        const auto half = static_cast<std::uint16_t>(bits);
        const float value = float16ToFloat(half);
        // Only being NaN and the sign are checked for NaNs, in the test above, so their payload
        // bits are left out here.
        if (std::isnan(value)) continue;
        ASSERT_EQ(floatToFloat16(value), half) << std::hex << bits;
    }
}

TEST(Float16, BulkConversionMatchesScalar) {
    // The last value is too large for a half, so the bulk path must also produce infinity.
    const std::vector<float> values = {0.5f, -3.25f, 65504.0f, std::ldexp(1.0f, -24), 1.0e9f};
    std::vector<std::uint16_t> halves(values.size());
    convertFloatToFloat16(values.data(), halves.data(), values.size());
    std::vector<float> back(values.size());
    convertFloat16ToFloat(halves.data(), back.data(), halves.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(halves[i], floatToFloat16(values[i]));
        EXPECT_EQ(back[i], float16ToFloat(halves[i]));
    }
}


TEST(Float16, BulkConversionMatchesScalarForEveryHalfAndTheRoundingEdges) {
    // Every half value, and floats just around each rounding midpoint, in runs
    // long enough for the vector path plus an odd tail.
    std::vector<float> values;
    for (std::uint32_t bits = 0; bits <= 0xffff; ++bits) values.push_back(float16ToFloat(static_cast<std::uint16_t>(bits)));
    // Covers 2^-25, half the smallest subnormal, up to 65536, just past the largest half. In the
    // normal range neighbouring halves are 0x2000 float steps apart; a stride one short of that
    // shifts the low 13 bits by one each time, so they pass through all positions.
    for (std::uint32_t bits = 0x33000000u; bits < 0x47800000u; bits += 0x1fffu) {
        // From a float that is exactly a half, 0x1000 lands on the midpoint and 0xfff just below
        // it. From a midpoint, 0 and 1 give the tie and the value just above.
        for (const std::uint32_t delta : {0u, 1u, 0x1000u, 0xfffu}) {
            values.push_back(std::bit_cast<float>(bits + delta));
            values.push_back(-std::bit_cast<float>(bits + delta));
        }
    }
    values.push_back(std::numeric_limits<float>::quiet_NaN());
    values.push_back(std::bit_cast<float>(0x7f800001u));
    values.push_back(1.0e9f);
    values.push_back(0.1f);
    std::vector<std::uint16_t> halves(values.size());
    convertFloatToFloat16(values.data(), halves.data(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(halves[i], floatToFloat16(values[i])) << i << " " << std::hex << std::bit_cast<std::uint32_t>(values[i]);
    }
    // Three extra elements leave a remainder after blocks of 4, 8 or 16; the mask below makes them
    // repeat halves 0, 1 and 2.
    std::vector<std::uint16_t> every(0x10000 + 3);
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint16_t>(i & 0xffff);
    std::vector<float> back(every.size());
    convertFloat16ToFloat(every.data(), back.data(), every.size());
    for (std::size_t i = 0; i < every.size(); ++i) {
        // Compares bits because NaN is unequal to itself and the two zeros are equal as floats.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back[i]), std::bit_cast<std::uint32_t>(float16ToFloat(every[i]))) << i;
    }
}

}  // namespace float16_tests
}  // namespace platform::ml
