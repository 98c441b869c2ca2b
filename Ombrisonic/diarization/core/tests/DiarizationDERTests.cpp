/*
 * Checks the diarization error rate calculation against scores that can be worked out by hand. A
 * table of cases feeds one parameterised test, which compares the rate, its three error parts, the
 * reference speech time and the speaker mapping. Separate tests cover refused arguments and the
 * equality and hashing of segments.
 */
#include "ombrisonic/diarization/DiarizationDER.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using ombrisonic::DERSpeakerSegment;
using ombrisonic::DiarizationDER;
using Segments = std::vector<DERSpeakerSegment>;

const Segments twoTurns{{"A", 0, 2}, {"B", 2, 4}};

struct DerCase {
    const char* name;
    Segments ref;
    Segments hyp;
    double step;
    double collar;
    double der, confusion, falseAlarm, miss, total;
    // Runs from hypothesis label to reference label; a hypothesis speaker left without a partner
    // has no entry.
    std::map<std::string, std::string> mapping;
};

class DerExamples : public ::testing::TestWithParam<DerCase> {};

TEST_P(DerExamples, Score) {
    const auto& c = GetParam();
    const auto result = DiarizationDER::compute(c.ref, c.hyp, c.step, c.collar);
    EXPECT_NEAR(result.der, c.der, 1e-12);
    EXPECT_NEAR(result.confusion, c.confusion, 1e-12);
    EXPECT_NEAR(result.falseAlarm, c.falseAlarm, 1e-12);
    EXPECT_NEAR(result.miss, c.miss, 1e-12);
    EXPECT_NEAR(result.totalRefSpeech, c.total, 1e-12);
    EXPECT_EQ(result.mapping, c.mapping);
}

// In the first case only the frame from 2.0 to 2.5 is wrong: x stands for A while B speaks, so the
// rate is 0.5 / 4.0 = 0.125. With a collar of 0.5 s, just 0.5 to 1.5 and 2.5 to 3.5 are scored,
// which leaves 2.0 s. An empty reference gives a rate of 0 despite 1.0 s of false alarm, as there
// is no speech to divide by.
INSTANTIATE_TEST_SUITE_P(
    Examples, DerExamples,
    ::testing::Values(
        DerCase{"OneConfusedFrame", twoTurns, {{"x", 0, 2.5}, {"y", 2.5, 4}}, 0.5, 0, 0.125, 0.5, 0, 0, 4.0,
                {{"x", "A"}, {"y", "B"}}},
        DerCase{"CollarHidesBoundaries", twoTurns, {{"x", 0, 2.5}, {"y", 2.5, 4}}, 0.5, 0.5, 0, 0, 0, 0, 2.0,
                {{"x", "A"}, {"y", "B"}}},
        DerCase{"TieGoesToTheLowerColumn", twoTurns, {{"x", 0, 4}}, 0.5, 0, 0.5, 2.0, 0, 0, 4.0, {{"x", "A"}}},
        DerCase{"EmptyHypothesis", twoTurns, {}, 0.5, 0, 1.0, 0, 0, 4.0, 4.0, {}},
        DerCase{"EmptyReference", {}, {{"x", 0, 1}}, 0.5, 0, 0, 0, 1.0, 0, 0, {}},
        DerCase{"TwoHypothesesOnOneSpan", {{"A", 0, 2}}, {{"x", 0, 2}, {"y", 0, 2}}, 0.5, 0, 1.0, 0, 2.0, 0, 2.0,
                {{"x", "A"}}},
        DerCase{"EmptySegmentOnlyAddsItsLabel", {{"A", 0, 2}, {"B", 3, 3}}, {{"x", 0, 2}}, 0.5, 0, 0, 0, 0, 0, 2.0,
                {{"x", "A"}}},
        DerCase{"BothEmpty", {}, {}, 0.5, 0, 0, 0, 0, 0, 0, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DiarizationDER, RefusesBadSteps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(DiarizationDER::compute(twoTurns, twoTurns, 0.0, 0.0), std::invalid_argument);
    EXPECT_THROW(DiarizationDER::compute(twoTurns, twoTurns, nan, 0.0), std::invalid_argument);
    EXPECT_THROW(DiarizationDER::compute(twoTurns, twoTurns, 0.5, -0.1), std::invalid_argument);
    EXPECT_THROW(DiarizationDER::compute(twoTurns, twoTurns, 0.5, nan), std::invalid_argument);
    EXPECT_THROW(DiarizationDER::compute({{"A", 0, std::numeric_limits<double>::infinity()}}, {}, 0.5, 0.0),
                 std::invalid_argument);
    // A NaN end adds no speech and does not throw, unlike the infinite end above.
    EXPECT_EQ(DiarizationDER::compute({{"A", 0, nan}}, {}, 0.5, 0.0).totalRefSpeech, 0.0);
}

TEST(DiarizationDER, SegmentsHashAndCompareByAllFields) {
    const DERSpeakerSegment a{"A", 0, 1};
    EXPECT_EQ(a, (DERSpeakerSegment{"A", 0, 1}));
    EXPECT_NE(a, (DERSpeakerSegment{"A", 0, 2}));
    EXPECT_EQ(std::hash<DERSpeakerSegment>{}(a), std::hash<DERSpeakerSegment>{}(DERSpeakerSegment{"A", 0, 1}));
}

}  // namespace
