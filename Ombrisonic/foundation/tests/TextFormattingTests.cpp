/*
 * Checks the text made for doubles and floats, and the form and freshness of generated UUID text.
 * The number tests walk tables of values and expected strings. The UUID test relies on a local
 * form checker, which it first tries on a string that must be rejected.
 */
#include "ombrisonic/foundation/TextFormatting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>

namespace {

TEST(DecimalText, PrintsTheShortestRoundTripWithAFraction) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {16000.0, "16000.0"},
        {0.85, "0.85"},
        {2.0, "2.0"},
        {-3.0, "-3.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e16, "1e+16"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    // Text is compared rather than the number, so nan can be a row although it never equals
    // itself.
    for (const auto& c : cases) EXPECT_EQ(ombrisonic::decimalText(c.value), c.text) << c.text;
}

TEST(DecimalText, FloatsAreShortestAsFloats) {
    struct Case {
        float value;
        const char* text;
    };
    // 0.85f widened to double is about 0.8500000238, so formatting through double would print
    // extra digits.
    const Case cases[] = {
        {0.85f, "0.85"}, {2.0f, "2.0"}, {0.1f, "0.1"}, {1e20f, "1e+20"},
        {std::numeric_limits<float>::infinity(), "inf"}, {std::nanf(""), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(ombrisonic::decimalText(c.value), c.text) << c.text;
}

// 8-4-4-4-12 upper-case hex digits, version 4, RFC 4122 variant.
bool isVersion4Form(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    // The length check above keeps both indexes in range: 14 opens the third group, 19 the fourth.
    return text[14] == '4' && std::string_view("89AB").find(text[19]) != std::string_view::npos;
}

TEST(NewUUIDText, IsAnUpperCaseVersion4UUIDAndFresh) {
    // Only the third group's leading 3 is wrong here, so the version check alone must reject it.
    EXPECT_FALSE(isVersion4Form("0C2D5E6A-1B2C-3D4E-8F00-112233445566"));
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string text = ombrisonic::newUUIDText();
        EXPECT_TRUE(isVersion4Form(text)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
