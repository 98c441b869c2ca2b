#include "ombrisonic/asr/paraformer/ParaformerTimestamps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace paraformer_timestamps_tests {

namespace ml = platform::ml;
namespace PT = ombrisonic::ParaformerTimestamps;
using ombrisonic::TimestampedSegment;
using Floats = std::vector<float>;

const std::map<std::int64_t, std::string> kVocabulary{{0, "<blank>"}, {1, "<s>"},  {2, "</s>"}, {3, "你"},
                                                     {4, "好"},      {5, "ab@@"}, {6, ""},      {7, "\xE2\x96\x81"}};

// One second of audio, silent but for 0.5 in the listed 10 ms frames.
Floats paraformerTestAudio(std::vector<int> voicedFrames, std::size_t samples = 16000) {
    Floats audio(samples, 0.0f);
    for (int frame : voicedFrames)
        for (int i = 0; i < 160; ++i) audio[std::size_t(frame * 160 + i)] = 0.5f;
    return audio;
}

// CIF weights whose grid fires at 3k + 2 for each listed frame k.
Floats paraformerTestWeights(std::size_t frames, std::vector<int> firing) {
    Floats weights(frames, 0.0f);
    for (int k : firing) weights[std::size_t(k)] = 1.0f / 3.0f;
    return weights;
}

void expectSegments(const std::vector<TimestampedSegment>& actual, const std::vector<TimestampedSegment>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].text(), expected[i].text()) << i;
        EXPECT_NEAR(actual[i].startTime(), expected[i].startTime(), 1e-9) << i;
        EXPECT_NEAR(actual[i].endTime(), expected[i].endTime(), 1e-9) << i;
    }
}

TEST(ParaformerTimestamps, FirePositionsRecordEachPositionAtMostOnce) {
    struct Case {
        Floats weights;
        std::vector<std::int64_t> expected;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, {1, 3}},
        {{2.5f, 0.0f, 0.0f}, {0, 1}},
        {{0.3f, 0.3f, 0.3f}, {}},
        {{0.9999f}, {0}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(PT::firePositions(c.weights, 0.9999f), c.expected);
}

TEST(ParaformerTimestamps, FrameRmsKeepsWholeFramesOnly) {
    EXPECT_TRUE(PT::frameRms(Floats(160, 0.5f), 16000, 0.01).empty());
    EXPECT_EQ(PT::frameRms(Floats(330, 0.5f), 16000, 0.01), (Floats{0.5f, 0.5f}));
    // Frames shorter than two samples become one sample each.
    EXPECT_EQ(PT::frameRms(Floats{3.0f, -4.0f}, 100, 0.01), (Floats{3.0f, 4.0f}));
    Floats mixed(320, 0.0f);
    for (int i = 0; i < 160; ++i) mixed[std::size_t(i)] = i % 2 ? 3.0f : -4.0f;
    const Floats rms = PT::frameRms(mixed, 16000, 0.01);
    ASSERT_EQ(rms.size(), 2u);
    EXPECT_NEAR(rms[0], 3.5355339f, 1e-5f);
    EXPECT_EQ(rms[1], 0.0f);
}

TEST(ParaformerTimestamps, MovingAverageSmoothsFromTheRawValues) {
    EXPECT_EQ(PT::movingAverage({1, 2, 3, 6}, 1), (Floats{1, 2, 3, 6}));
    EXPECT_EQ(PT::movingAverage({1, 2, 3}, 3), (Floats{1, 2, 3}));
    const Floats smoothed = PT::movingAverage({1, 2, 3, 6}, 3);
    const Floats expected{1.5f, 2.0f, 11.0f / 3.0f, 4.5f};
    ASSERT_EQ(smoothed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(smoothed[i], expected[i]);
}

TEST(ParaformerTimestamps, PercentileTruncatesAndClampsTheIndex) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Floats values;
        float fraction;
        float expected;
    };
    const Case cases[] = {
        {{}, 0.5f, 0.0f},  {{5, 1, 3}, 0.5f, 3.0f}, {{5, 1, 3}, 0.1f, 1.0f},
        {{5, 1, 3}, 1.0f, 5.0f}, {{5, 1, 3}, 2.0f, 5.0f}, {{5, 1, 3}, -1.0f, 1.0f},
        {{nan, 5, nan, 1, 3}, 0.5f, 5.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(PT::percentile(c.values, c.fraction), c.expected) << c.fraction;
}

TEST(ParaformerTimestamps, JoinPiecesFollowsContinuationMarks) {
    const std::string mark = "\xE2\x96\x81";
    struct Case {
        std::vector<PT::TimedPiece> records;
        std::vector<TimestampedSegment> expected;
    };
    const Case cases[] = {
        {{{"ab@@", 0.1, 0.2}, {"c", 0.2, 0.3}, {"d", 0.3, 0.4}}, {{0.1, 0.3, "abc"}, {0.3, 0.4, "d"}}},
        {{{"x", 0.0, 0.1}, {"y@@", 0.1, 0.2}}, {{0.0, 0.1, "x"}, {0.1, 0.2, "y"}}},
        {{{"a@@", 0.0, 0.1}, {"b@@", 0.1, 0.2}, {mark + "c", 0.2, 0.3}}, {{0.0, 0.3, "abc"}}},
        {{{mark, 0.0, 0.1}, {mark + "hi", 0.1, 0.2}}, {{0.1, 0.2, "hi"}}},
        {{{"z", -0.5, 0.1}}, {{0.0, 0.1, "z"}}},
    };
    for (const Case& c : cases) expectSegments(PT::joinPieces(c.records), c.expected);
}

TEST(ParaformerTimestamps, SpecialUnknownAndEmptyPiecesGiveNothing) {
    const Floats weights = paraformerTestWeights(8, {0, 3, 6});
    EXPECT_TRUE(PT::buildSegments({0, 1, 2, 6, 99, -1}, kVocabulary, weights, paraformerTestAudio({})).empty());
    // A lone "▁" is dropped after placement.
    EXPECT_TRUE(PT::buildSegments({7}, kVocabulary, weights, paraformerTestAudio({})).empty());
}

TEST(ParaformerTimestamps, FewerThanTwoFiresGiveNothing) {
    // Only the tail carries weight: rescaling leaves one fire.
    EXPECT_TRUE(PT::buildSegments({3, 4}, kVocabulary, Floats(5, 0.0f), paraformerTestAudio({})).empty());
}

TEST(ParaformerTimestamps, TokensSnapToTheNearestVoicedStretch) {
    // Fires at 0.28, 0.70 and 0.94 s; voiced audio 0.20-0.40 s and 0.60-0.80 s, widened by smoothing.
    std::vector<int> voiced;
    for (int f = 20; f < 40; ++f) voiced.push_back(f);
    for (int f = 60; f < 80; ++f) voiced.push_back(f);
    const auto segments =
        PT::buildSegments({3, 4}, kVocabulary, paraformerTestWeights(16, {4, 11, 15}), paraformerTestAudio(voiced));
    expectSegments(segments, {{0.19, 0.40, "你"}, {0.59, 0.80, "好"}});
}

TEST(ParaformerTimestamps, StretchesShorterThanThreeFramesAreIgnored) {
    // Fires at 0.04 and 0.22 s: one token. A burst in frame 0 smooths to two frames, frames 0-1 to three.
    const Floats weights = paraformerTestWeights(4, {0, 3});
    expectSegments(PT::buildSegments({3}, kVocabulary, weights, paraformerTestAudio({0})),
                   {{0.0, 0.6000000238418579, "你"}});
    expectSegments(PT::buildSegments({3}, kVocabulary, weights, paraformerTestAudio({0, 1})), {{0.0, 0.02, "你"}});
}

TEST(ParaformerTimestamps, EqualDistancesPickTheEarlierStretch) {
    // Rough time 0.22 s; stretches 0.11-0.13 s and 0.31-0.33 s lie equally far from it.
    const auto segments = PT::buildSegments({4}, kVocabulary, paraformerTestWeights(11, {3, 10}),
                                            paraformerTestAudio({12, 32}));
    expectSegments(segments, {{0.11, 0.13, "好"}});
}

TEST(ParaformerTimestamps, WithoutVoicingTokensFollowEachOther) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> ids;
        Floats weights;
        std::size_t samples;
        std::vector<TimestampedSegment> expected;
    };
    const Case cases[] = {
        // Fires 0.04, 0.10, 0.16, 0.22 s: short spans count as 0.1 s, the last reaches 0.4 s.
        {"silent", {3, 4, 3}, paraformerTestWeights(4, {0, 1, 2, 3}), 16000,
         {{0.0, 0.1, "你"}, {0.1, 0.2, "好"}, {0.2, 0.6, "你"}}},
        // One piece, two fires: the span bound is 0.6000000238418579 s.
        {"one piece", {4}, paraformerTestWeights(2, {0, 1}), 16000, {{0.0, 0.6000000238418579, "好"}}},
        // No energy frames at all: placement stops at the end of the audio.
        {"too short for energy", {4}, paraformerTestWeights(2, {0, 1}), 160, {{0.0, 0.01, "好"}}},
        // Rescaled weights fire three times for three pieces: only two are placed.
        {"too few fires", {3, 4, 3}, Floats{0.2f}, 16000, {{0.0, 0.1, "你"}, {0.1, 0.5, "好"}}},
        // Pieces joined over their marks keep the first start and the last end.
        {"joined", {5, 4}, paraformerTestWeights(3, {0, 1, 2}), 16000, {{0.0, 0.5, "ab好"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSegments(PT::buildSegments(c.ids, kVocabulary, c.weights, Floats(c.samples, 0.0f)), c.expected);
    }
}

TEST(ParaformerTimestamps, LogitsGiveTheirRowArgmaxes) {
    auto logits = ml::MultiArray(std::vector<std::int64_t>{1, 2, 5}, ml::DataType::float32);
    const float values[2][5] = {{0.0f, 0.1f, 0.2f, 3.0f, 1.0f}, {0.0f, 0.1f, 0.2f, 1.0f, 4.0f}};
    for (std::int64_t t = 0; t < 2; ++t)
        for (std::int64_t v = 0; v < 5; ++v) logits.setValue({0, t, v}, values[t][v]);
    const Floats weights = paraformerTestWeights(4, {0, 1, 3});
    const Floats audio(16000, 0.0f);
    // More tokens asked than rows held reads the rows there are.
    expectSegments(PT::buildSegments(logits, 5, kVocabulary, weights, audio), {{0.0, 0.1, "你"}, {0.1, 0.5, "好"}});
    expectSegments(PT::buildSegments(logits, 1, kVocabulary, paraformerTestWeights(2, {0, 1}), audio),
                   {{0.0, 0.6000000238418579, "你"}});
    const auto flat = ml::MultiArray(std::vector<std::int64_t>{5}, ml::DataType::float32);
    EXPECT_TRUE(PT::buildSegments(flat, 1, kVocabulary, weights, audio).empty());
}

}  // namespace paraformer_timestamps_tests
