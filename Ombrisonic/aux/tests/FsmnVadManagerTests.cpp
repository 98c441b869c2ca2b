/*
 * Tests turning frame scores into speech segments, first on synthetic scores alone, then from
 * audio through the fixture models, including a recording long enough to need several windows. A
 * last test checks the error for an empty model directory. Frames are 160 samples, or 10 ms at 16
 * kHz, and segment bounds are in milliseconds.
 */
#include "ombrisonic/aux/FsmnVadManager.h"

#include "TestSupport.h"
#include "ombrisonic/asr/ASRError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ombrisonic::FsmnVadManager;
using ombrisonic::FsmnVadModels;
using ombrisonic::FsmnVadSegment;
using Segments = std::vector<FsmnVadSegment>;

// Frame scores from runs: (count, speech?).
std::vector<float> frames(std::initializer_list<std::pair<int, bool>> runs) {
    std::vector<float> scores;
    // Low scores stand for speech here: 0.1 is a speech frame and 0.9 a silent one.
    for (auto [count, speech] : runs) scores.insert(scores.end(), static_cast<std::size_t>(count), speech ? 0.1F : 0.9F);
    return scores;
}

struct FsmnCase {
    const char* name;
    std::vector<float> scores;
    Segments expected;
};

class FsmnSegmentsTable : public ::testing::TestWithParam<FsmnCase> {};

TEST_P(FsmnSegmentsTable, GivesTheExpectedSegments) {
    EXPECT_EQ(FsmnVadManager::segments(GetParam().scores), GetParam().expected);
}

// Expected bounds start 210 ms before a run and end 130 ms after it, clipped to the recording. In
// OneRun, frames 50 to 150 are 500 to 1,500 ms, giving 290 and 1,630. In OpenAtTheEnd, 79 silent
// frames do not close the segment, so it lasts to frame 229, or 2,290 ms. The two parts of the
// forced split overlap by 340 ms, which is 210 + 130.
INSTANTIATE_TEST_SUITE_P(
    Examples, FsmnSegmentsTable,
    ::testing::Values(
        FsmnCase{"Empty", {}, {}},
        FsmnCase{"OnlySilence", frames({{300, false}}), {}},
        FsmnCase{"FourteenFramesNeverOpen", frames({{14, true}, {200, false}}), {}},
        FsmnCase{"FifteenFrames", frames({{15, true}, {200, false}}), {{0, 280}}},
        FsmnCase{"OneRun", frames({{50, false}, {100, true}, {200, false}}), {{290, 1630}}},
        FsmnCase{"OpenAtTheEnd", frames({{50, false}, {100, true}, {79, false}}), {{290, 2290}}},
        FsmnCase{"ShortGapKeepsOne", frames({{50, false}, {100, true}, {50, false}, {100, true}, {200, false}}),
                 {{290, 3130}}},
        FsmnCase{"LongGapSplits", frames({{50, false}, {100, true}, {90, false}, {100, true}, {200, false}}),
                 {{290, 1630}, {2190, 3530}}},
        FsmnCase{"ForcedSplitAtSixtySeconds", frames({{6100, true}}), {{0, 60000}, {59660, 61000}}}),
    [](const auto& test) { return std::string(test.param.name); });

// 16 kHz samples: a tone over [from, to) frames, silence elsewhere, `total` frames.
std::vector<float> toneFrames(std::int64_t total, std::int64_t from, std::int64_t to) {
    std::vector<float> samples(static_cast<std::size_t>(total * 160), 0.0F);
    for (std::int64_t i = from * 160; i < to * 160; ++i) {
        samples[static_cast<std::size_t>(i)] = 0.5F * static_cast<float>(std::sin(static_cast<double>(i) * 0.3));
    }
    return samples;
}

FsmnVadManager fixtureManager() { return FsmnVadManager(FsmnVadModels::load(tvtest::fixturePath("aux/fsmn"))); }

TEST(FsmnVadManager, DetectsAToneThroughBothModels) {
    auto manager = fixtureManager();
    // The same layout as the OneRun case, so the models must lead to the same segment as the
    // synthetic scores.
    EXPECT_EQ(manager.detect(toneFrames(350, 50, 150)), (Segments{{290, 1630}}));
    EXPECT_TRUE(manager.detect(std::vector<float>{}).empty());
}

TEST(FsmnVadManager, LongRecordingsRepeatTwoFramesAtEachSeamAndDropThem) {
    auto manager = fixtureManager();
    // 7,000 frames: three windows of at most 3,052 frames.
    const auto samples = toneFrames(7000, 3000, 3200);
    const auto scores = manager.frameScores(samples);
    // Frames repeated at a seam and not dropped would make the count exceed 7,000. The assertion
    // also stops the test before the loop compares shifted scores.
    ASSERT_EQ(scores.size(), 7000U);
    for (std::size_t j = 0; j < scores.size(); ++j) {
        // The tone covers frames 3,000 to 3,199, so it runs across the end of a first window of
        // 3,052 frames, and a shift there would show up at its edges.
        const bool tone = j >= 3000 && j < 3200;
        ASSERT_NEAR(scores[j], tone ? 0.1F : 0.9F, 1e-5) << j;
    }
}

TEST(FsmnVadModels, AMissingModelIsNamed) {
    tvtest::ScratchDir empty;
    EXPECT_FALSE(FsmnVadModels::modelsExist(empty.path()));
    EXPECT_TRUE(FsmnVadModels::modelsExist(tvtest::fixturePath("aux/fsmn")));
    try {
        FsmnVadModels::load(empty.path());
        // FAIL returns from the test instead of throwing, so the handler below does not catch it.
        FAIL() << "expected an error";
    } catch (const ombrisonic::ASRError& error) {
        EXPECT_NE(std::string(error.what()).find("FSMN-VAD model not found: FsmnVadPreprocessor"), std::string::npos)
            << error.what();
    }
}

}  // namespace
