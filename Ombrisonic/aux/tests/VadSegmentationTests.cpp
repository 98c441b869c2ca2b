#include "ombrisonic/aux/VadManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using ombrisonic::VadConfig;
using ombrisonic::VadManager;
using ombrisonic::VadSegmentationConfig;
using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;

constexpr std::int64_t kSegChunk = 4096;

// Chunk probabilities from a pattern: 'S' speech (0.95), '.' silence (0.1),
// 'm' between the thresholds (0.8), 'q' quiet but not silent enough to split (0.5).
std::vector<float> pattern(const std::string& text) {
    std::vector<float> p;
    for (char c : text) p.push_back(c == 'S' ? 0.95F : c == 'm' ? 0.8F : c == 'q' ? 0.5F : 0.1F);
    return p;
}

Ranges ranges(const std::string& text, const VadSegmentationConfig& config = {}) {
    const VadManager manager(VadConfig{}, nullptr);
    const auto p = pattern(text);
    return manager.speechSampleRanges(p, static_cast<std::int64_t>(p.size()) * kSegChunk, config, 0.85F);
}

struct SegmentationCase {
    const char* name;
    std::string chunks;
    Ranges expected;
};

class SegmentationTable : public ::testing::TestWithParam<SegmentationCase> {};

TEST_P(SegmentationTable, GivesTheExpectedRanges) { EXPECT_EQ(ranges(GetParam().chunks), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Defaults, SegmentationTable,
    ::testing::Values(
        SegmentationCase{"NoSpeech", "........", {}},
        // One speech chunk is kept and padded by 1,600 on each side.
        SegmentationCase{"SingleChunk", "..S.....", {{2 * kSegChunk - 1600, 3 * kSegChunk + 1600}}},
        // Speech still going at the end stops at the total, padding does not extend it.
        SegmentationCase{"RunsToTheEnd", "...SSS", {{3 * kSegChunk - 1600, 6 * kSegChunk}}},
        // The fourth silent chunk ends speech where the silence began.
        SegmentationCase{"SilenceEndsOnFourthChunk", "SS....SS", {{0, 2 * kSegChunk + 1600}, {6 * kSegChunk - 1600, 8 * kSegChunk}}},
        // Three silent chunks do not end speech.
        SegmentationCase{"ShortSilenceKeepsSpeech", "SS...SS", {{0, 7 * kSegChunk}}},
        // Chunks between the thresholds neither start nor end a silence.
        SegmentationCase{"BetweenThresholds", "SSmmmmmmSS", {{0, 10 * kSegChunk}}},
        // A pending silence stays pending across middle chunks and ends speech where it began.
        SegmentationCase{"SilenceThenMiddle", "SS..mm..SS", {{0, 2 * kSegChunk + 1600}, {8 * kSegChunk - 1600, 10 * kSegChunk}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(VadSegmentation, ForcedSplitWithoutSilenceCutsAtTheFirstChunkPastTheLimit) {
    // 216,704 samples of limit: the first chunk past it starts at 217,088 (chunk 53).
    const std::string chunks(60, 'S');
    const auto got = ranges(chunks);
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[0].first, 0);
    EXPECT_EQ(got[0].second, 53 * kSegChunk + 1600);
    // The split chunk itself ends the range; the next speech chunk starts a new one.
    EXPECT_EQ(got[1], (std::pair<std::int64_t, std::int64_t>{54 * kSegChunk - 1600, 60 * kSegChunk}));
}

TEST(VadSegmentation, ForcedSplitPrefersTheLongestQualifyingSilence) {
    // Silences of 1 chunk (4,096 > 1,568, a candidate) and 3 chunks, then speech past the limit.
    const std::string chunks = std::string(10, 'S') + "." + std::string(10, 'S') + "..." + std::string(40, 'S');
    const auto got = ranges(chunks);
    ASSERT_GE(got.size(), 2U);
    // Split at the three-chunk silence (starts at chunk 21); padding of 1,600 added.
    EXPECT_EQ(got[0], (std::pair<std::int64_t, std::int64_t>{0, 21 * kSegChunk + 1600}));
    EXPECT_EQ(got[1].first, 24 * kSegChunk - 1600);
}

TEST(VadSegmentation, ForcedSplitTakesTheLastCandidateWhenAskedTo) {
    // Quiet silences (0.5) do not qualify (> 0.3): longest by default, last when turned off.
    const std::string chunks = std::string(10, 'S') + "qqq" + std::string(10, 'S') + "q" + std::string(40, 'S');
    VadSegmentationConfig onlyLast(0.15, 0.75, 14.0, 0.1, 0.3F, 0.6F, 0.25F, 0.098, false);
    // negativeThreshold 0.6 gives a speech threshold of 0.85 and a silence threshold of 0.6.
    const VadManager manager(VadConfig{}, nullptr);
    const auto p = pattern(chunks);
    const auto total = static_cast<std::int64_t>(p.size()) * kSegChunk;
    const auto longest = manager.speechSampleRanges(p, total, VadSegmentationConfig(0.15, 0.75, 14.0, 0.1, 0.3F, 0.6F, 0.25F), 0.85F);
    const auto last = manager.speechSampleRanges(p, total, onlyLast, 0.85F);
    EXPECT_EQ(longest[0].second, 10 * kSegChunk + 1600);
    EXPECT_EQ(last[0].second, 23 * kSegChunk + 1600);
}

TEST(VadSegmentation, NoSplitWithInfiniteLimit) {
    const VadSegmentationConfig config(0.15, 0.75, std::numeric_limits<double>::infinity());
    EXPECT_EQ(ranges(std::string(200, 'S'), config), (Ranges{{0, 200 * kSegChunk}}));
}

TEST(VadSegmentation, CloseRangesMeetInTheMiddle) {
    const VadManager manager(VadConfig{}, nullptr);
    // Hand-made: with minSilence 0 the speech ends on the first silent chunk.
    const VadSegmentationConfig config(0.15, 0.0, 14.0, 0.5);  // pad 8,000 > half a chunk gap
    const auto p = pattern("SS.SS");
    const auto got = manager.speechSampleRanges(p, 5 * kSegChunk, config, 0.85F);
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[0].second, 2 * kSegChunk + kSegChunk / 2);
    EXPECT_EQ(got[1].first, 3 * kSegChunk - kSegChunk / 2);
}

TEST(VadSegmentation, SegmentsFromResultsAreSeconds) {
    const VadManager manager(VadConfig{}, nullptr);
    std::vector<ombrisonic::VadResult> results(4);
    results[1].probability = 0.9F;
    const auto segments = manager.segmentSpeech(results, 4 * kSegChunk);
    ASSERT_EQ(segments.size(), 1U);
    EXPECT_DOUBLE_EQ(segments[0].startTime, (kSegChunk - 1600) / 16000.0);
    // The silence after it is too short to end it: the speech runs to the end.
    EXPECT_DOUBLE_EQ(segments[0].endTime, (4 * kSegChunk) / 16000.0);
    EXPECT_TRUE(manager.segmentSpeech(results, 0).empty());
    EXPECT_TRUE(manager.segmentSpeech({}, 100).empty());
}

TEST(VadSegmentationConfig, RefusesValuesOutsideTheirLimits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW((void)VadSegmentationConfig(-0.1), std::invalid_argument);
    EXPECT_THROW((void)VadSegmentationConfig(nan), std::invalid_argument);
    EXPECT_THROW((void)VadSegmentationConfig(inf), std::invalid_argument);
    EXPECT_THROW((void)VadSegmentationConfig(0.15, 1e300), std::invalid_argument);
    EXPECT_THROW((void)VadSegmentationConfig(0.15, 0.75, 0.0), std::invalid_argument);
    EXPECT_THROW((void)VadSegmentationConfig(0.15, 0.75, 1e300), std::invalid_argument);
    EXPECT_THROW((void)VadSegmentationConfig(0.15, 0.75, 14.0, 0.1, 1.5F), std::invalid_argument);
    EXPECT_THROW((void)VadSegmentationConfig(0.15, 0.75, 14.0, 0.1, 0.3F, 1.2F), std::invalid_argument);
    EXPECT_THROW((void)VadSegmentationConfig(0.15, 0.75, 14.0, 0.1, 0.3F, std::nullopt, -0.1F), std::invalid_argument);
    EXPECT_NO_THROW((void)VadSegmentationConfig(0.15, 0.75, inf));
    EXPECT_FLOAT_EQ(VadSegmentationConfig().effectiveNegativeThreshold(0.85F), 0.70F);
    EXPECT_FLOAT_EQ(VadSegmentationConfig().effectiveNegativeThreshold(0.1F), 0.01F);
}

// Streaming hysteresis on known probabilities.
struct StreamRun {
    std::vector<std::optional<ombrisonic::VadStreamEvent>> events;
};

StreamRun stream(const std::string& chunks, const VadSegmentationConfig& config = {}, bool seconds = false) {
    const VadManager manager(VadConfig{}, nullptr);
    auto state = VadManager::makeStreamState();
    StreamRun run;
    for (float p : pattern(chunks)) {
        auto result = manager.streamingStep(p, kSegChunk, state, state.modelState, config, seconds, 2);
        run.events.push_back(result.event);
        state = result.state;
    }
    return run;
}

TEST(VadStreaming, StartAndEndEventsFollowTheHysteresis) {
    // Speech from chunk 8 (32,768 processed): start at 31,168; silence from chunk 10
    // (40,960): the end reported at 42,560 when three more silent chunks pass.
    const auto run = stream("........SS.......");
    ASSERT_TRUE(run.events[8]);
    EXPECT_TRUE(run.events[8]->isStart());
    EXPECT_EQ(run.events[8]->sampleIndex, 31168);
    int count = 0;
    for (std::size_t i = 0; i < run.events.size(); ++i) {
        if (!run.events[i]) continue;
        ++count;
        if (run.events[i]->isEnd()) {
            EXPECT_EQ(run.events[i]->sampleIndex, 42560);
            EXPECT_EQ(i, 13U);
        }
    }
    EXPECT_EQ(count, 2);
}

TEST(VadStreaming, FirstChunkStartsAtZeroAndMiddleChunksChangeNothing) {
    const auto run = stream("SS.mmmm...");
    ASSERT_TRUE(run.events[0]);
    EXPECT_EQ(run.events[0]->sampleIndex, 0);
    // The pending end from chunk 2 survives the middle chunks: 12,000 samples
    // after 12,288 (end of chunk 2) is reached at chunk 7.
    for (std::size_t i = 1; i < run.events.size(); ++i) {
        if (i == 7) {
            ASSERT_TRUE(run.events[i]);
            EXPECT_TRUE(run.events[i]->isEnd());
        } else {
            EXPECT_FALSE(run.events[i]) << i;
        }
    }
}

TEST(VadStreaming, ZeroMinimumSilenceEndsAtOnceAndSecondsAreRounded) {
    const auto run = stream("........S.", VadSegmentationConfig(0.15, 0.0), true);
    ASSERT_TRUE(run.events[8] && run.events[8]->time);
    EXPECT_DOUBLE_EQ(*run.events[8]->time, 1.95);
    ASSERT_TRUE(run.events[9]);
    EXPECT_TRUE(run.events[9]->isEnd());
}

TEST(VadChunks, NormalisationCutsAndPads) {
    std::vector<float> hundred(100);
    for (int i = 0; i < 100; ++i) hundred[static_cast<std::size_t>(i)] = static_cast<float>(i);
    const auto padded = VadManager::normalizedChunk(hundred);
    ASSERT_EQ(padded.size(), 4096U);
    EXPECT_EQ(padded[99], 99.0F);
    EXPECT_EQ(padded[4095], 99.0F);
    const auto empty = VadManager::normalizedChunk({});
    EXPECT_EQ(empty, std::vector<float>(4096, 0.0F));
    std::vector<float> long5000(5000);
    for (std::size_t i = 0; i < long5000.size(); ++i) long5000[i] = static_cast<float>(i);
    const auto cut = VadManager::normalizedChunk(long5000);
    ASSERT_EQ(cut.size(), 4096U);
    EXPECT_EQ(cut.back(), 4095.0F);
}

}  // namespace
