#include "textnorm/tn/unit_candidates.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {
namespace {

using Row = UnitRowOf<std::string_view>;

constexpr std::array<Row, 3> kRows{{{"m", "metres"}, {"km", "kilometres"}, {"m/s", "metres per second"}}};

// Says the number and unit, refusing numbers that start with "x".
std::optional<std::string> say(std::string_view number, const std::string_view& unit) {
    if (number.starts_with('x')) return std::nullopt;
    return std::string(number) + "|" + std::string(unit);
}

TEST(SpeakMeasure, LongestUnitFirstAndTrimmedNumber) {
    const struct {
        std::string_view span;
        std::optional<std::string> spoken;
    } cases[] = {
        {" 5 km ", "5|kilometres"},
        {"5km", "5|kilometres"},
        {"3 m/s", "3|metres per second"},
        {"5m", std::nullopt},      // a one-letter unit needs a space
        {"km", std::nullopt},      // no number before the unit
        {"x km", std::nullopt},    // refused, and "m" may not follow a letter
        {"5 k m", "5 k|metres"},   // the reader decides what a number is
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::speak_measure(std::span<const Row>(kRows), c.span, say), c.spoken) << c.span;
    }
}

TEST(EndsWithUnit, BoundaryBeforeTheSymbol) {
    EXPECT_TRUE(detail::ends_with_unit("5 m", "m"));
    EXPECT_FALSE(detail::ends_with_unit("5m", "m"));
    EXPECT_TRUE(detail::ends_with_unit("5km", "km"));
    EXPECT_TRUE(detail::ends_with_unit("km", "km"));
    EXPECT_FALSE(detail::ends_with_unit("xkm", "km"));
    EXPECT_FALSE(detail::ends_with_unit("5 km", ""));
}

}  // namespace
}  // namespace textnorm::tn
