// The public export's layout (tests/fixtures/asr/export-*, written by
// tools/make_public_export_sets.py) through the real loading and decoding
// code: the fused decoder-and-joint step, the preprocessor's length one short
// of its frames, the "piece id" vocabulary.

#include "../src/FusedDecoderStep.h"
#include "ChunkTestRecordings.h"
#include "FrameCode.h"
#include "ManagerFixtureSets.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/AsrModelsError.h"
#include "ombrisonic/asr/TdtDecoderV3.h"
#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace ombrisonic {
namespace {

using asrtest::CodedFrame;
using asrtest::kBlank;
using platform::ml::DataType;
using platform::ml::MultiArray;

struct DecideCase {
    const char* what;
    std::vector<float> scores;  // 4 token scores (blank id 3), then the duration scores
    int token;
    float probability;
    int durationBin;
    std::vector<int> topIds;  // none read when empty
};

TEST(FusedDecoderStepTest, DecisionFromTheScoreRow) {
    const float third = static_cast<float>(std::exp(2.0) / (std::exp(2.0) + 3.0));
    const DecideCase cases[]{
        {"token with a duration", {0, 2, 0, 0, 0, 0, 5, 0, 0}, 1, third, 2, {1, 0, 2, 3}},
        {"blank wins: no confidence, no top-K", {0, 0, 0, 2, 9, 0, 0, 0, 0}, 3, 0.0F, 0, {}},
        {"ties take the first", {1, 1, 1, 1, 0, 0, 0, 0, 1}, 0, 0.25F, 4, {0, 1, 2, 3}},
        {"a duration score is no token", {0, 0, 0, 0, 0, 0, 0, 0, 99}, 0, 0.25F, 4, {0, 1, 2, 3}},
    };
    for (const DecideCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decision =
            FusedDecoderStep::decide(c.scores.data(), static_cast<std::int64_t>(c.scores.size()), 3, true);
        EXPECT_EQ(decision.token, c.token);
        EXPECT_NEAR(decision.probability, c.probability, 1e-6);
        EXPECT_EQ(decision.durationBin, c.durationBin);
        if (c.topIds.empty()) {
            EXPECT_FALSE(decision.topKIds.has_value());
            continue;
        }
        ASSERT_TRUE(decision.topKIds.has_value());
        EXPECT_EQ(*decision.topKIds, c.topIds);
        ASSERT_EQ(decision.topKLogits->size(), c.topIds.size());
        for (std::size_t i = 0; i < c.topIds.size(); ++i) {
            EXPECT_EQ((*decision.topKLogits)[i], c.scores[static_cast<std::size_t>(c.topIds[i])]);
        }
    }
    const std::vector<float> row{0, 0, 0, 0, 0};
    EXPECT_FALSE(FusedDecoderStep::decide(row.data(), 5, 3, false).topKIds.has_value());
    EXPECT_THROW(FusedDecoderStep::decide(row.data(), 4, 3, false), ASRError);  // no duration scores
}

// The plain reading of a row: the first maximum of each part, the softmax
// share summed term by term in order.
JointDecision plainDecision(const std::vector<float>& row, int blankId) {
    const auto tokenEnd = row.begin() + blankId + 1;
    JointDecision decision;
    decision.token = static_cast<int>(std::max_element(row.begin(), tokenEnd) - row.begin());
    decision.durationBin = static_cast<int>(std::max_element(tokenEnd, row.end()) - tokenEnd);
    if (decision.token == blankId) return decision;
    double sum = 0;
    for (auto score = row.begin(); score != tokenEnd; ++score) sum += std::exp(*score - row[decision.token]);
    decision.probability = static_cast<float>(1.0 / sum);
    return decision;
}

TEST(FusedDecoderStepTest, FullWidthRowsReadAsThePlainScanReadsThem) {
    constexpr int kBlankId = 8192;  // v3's width: 8193 token scores, then 5 durations
    std::mt19937 random(66);
    std::normal_distribution<float> logit(0.0F, 4.0F);
    struct Row {
        const char* what;
        int best;          // where a clear maximum is put, -1 for none
        bool tieAfter;     // the same maximum again further on
        bool nanBefore;    // a NaN ahead of the maximum
        float spread = 1;  // the logits' scale against the default 4
        bool minusInfinity = false;  // a score of -infinity in every block
        bool nanInFront = false;     // a NaN as the first score
    };
    const Row rows[]{
        {"maximum in the first block", 3, false, false},
        {"maximum in the last full block", 8184, false, false},
        {"maximum in the tail past the blocks", 8191, false, false},
        {"the blank", kBlankId, false, false},
        {"tie: the first wins", 517, true, false},
        {"a NaN is never the maximum", 4000, false, true},
        {"no planted maximum", -1, false, false},
        // Terms from 1 down to far below the float exponential's range.
        {"scores spread over hundreds", 2000, false, false, 30.0F},
        {"scores near where the exponential vanishes", 2000, false, false, 0.0F},
        {"-infinity scores", 6000, false, false, 1.0F, true},
        {"a NaN in front is what the plain scan keeps", 4000, false, true, 1.0F, false, true},
    };
    // Against the planted 40: exponents from -87.5 to -86, where the float exponential vanishes.
    std::uniform_real_distribution<float> nearVanishing(-47.5F, -46.0F);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<float> row(kBlankId + 1 + 5);
            for (float& value : row) value = r.spread == 0.0F ? nearVanishing(random) : r.spread * logit(random);
            if (r.minusInfinity) {
                for (std::size_t i = 5; i < row.size(); i += 64) row[i] = -std::numeric_limits<float>::infinity();
            }
            if (r.best >= 0) row[static_cast<std::size_t>(r.best)] = 40.0F;
            if (r.tieAfter) row[static_cast<std::size_t>(r.best + 3001)] = 40.0F;
            if (r.nanBefore) row[r.nanInFront ? 0 : 17] = std::numeric_limits<float>::quiet_NaN();
            const JointDecision fast =
                FusedDecoderStep::decide(row.data(), static_cast<std::int64_t>(row.size()), kBlankId, false);
            if (r.nanBefore) {
                // NaN rows take the ordinary scan's answer, whatever it is.
                EXPECT_EQ(fast.token, static_cast<int>(std::max_element(row.begin(), row.begin() + kBlankId + 1) -
                                                        row.begin()));
                continue;
            }
            const JointDecision plain = plainDecision(row, kBlankId);
            EXPECT_EQ(fast.token, plain.token);
            EXPECT_EQ(fast.durationBin, plain.durationBin);
            EXPECT_FLOAT_EQ(fast.probability, plain.probability);
        }
    }
}

AsrModels exportSet(const char* folder, AsrModelVersion version) { return managertest::loadFixtureSet(folder, version); }

TEST(PublicExportLoadTest, TheStepServesAsDecoderAndJoint) {
    const AsrModels set = exportSet("export-v3", AsrModelVersion::v3);
    EXPECT_EQ(set.decoder(), set.joint());
    EXPECT_TRUE(FusedDecoderStep::serves(*set.decoder()));
    ASSERT_NE(set.encoder(), nullptr);
    EXPECT_EQ(set.vocabulary().size(), 8192u);
    EXPECT_FALSE(set.vocabulary().contains(8192));  // the blank has no text
    EXPECT_EQ(set.vocabulary().at(10), "\u2581hello");

    // The v2 folder's vocabulary ends at 1024: it is no v3 set.
    try {
        exportSet("export-v2", AsrModelVersion::v3);
        ADD_FAILURE() << "loaded";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.code(), AsrModelsError::Code::loadingFailed);
        EXPECT_NE(std::string(error.what()).find("blank id 1024"), std::string::npos) << error.what();
    }
}

// Decoding the step directly: tokens at frames 1 and 3, blanks between.
TEST(PublicExportDecodingTest, StatesAreKeptOnlyForTokens) {
    const AsrModels set = exportSet("export-v3", AsrModelVersion::v3);
    std::vector<CodedFrame> frames(6);
    frames[1] = {10, 1, 0.75F};
    frames[3] = {11, 1, 0.5F};
    const auto values = asrtest::encoderValues(frames, 1024);
    auto encoder = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1024, 6}, DataType::float32);
    std::copy(values.begin(), values.end(), encoder->data<float>());

    TdtDecoderV3 decoder(ASRConfig::defaultConfig());
    TdtDecoderState state(2);
    const TdtHypothesis hypothesis =
        decoder.decodeTdtGreedy(encoder, 6, 6, *set.decoder(), *set.joint(), state, 0, true, std::nullopt, 100,
                                std::nullopt, nullptr, nullptr, std::nullopt, std::nullopt);
    EXPECT_EQ(hypothesis.ySequence, (std::vector<int>{10, 11}));
    EXPECT_EQ(hypothesis.timestamps, (std::vector<int>{101, 103}));
    ASSERT_EQ(hypothesis.tokenConfidences.size(), 2u);
    EXPECT_NEAR(hypothesis.tokenConfidences[0], 0.75F, 1e-5);
    EXPECT_NEAR(hypothesis.tokenConfidences[1], 0.5F, 1e-5);
    EXPECT_EQ(state.lastToken, 11);
    // The fixture step adds 1 to state 1 and the target to state 2 per step.
    // Kept: the step on the blank start target (emitting 10) and the step on
    // 10 (emitting 11); the many blank steps are not.
    const auto& hidden = *state.hiddenState;
    const auto& cell = *state.cellState;
    for (std::int64_t i : {std::int64_t{0}, hidden.count() - 1}) {
        EXPECT_EQ(hidden.value(i), 2.0) << i;
        EXPECT_EQ(cell.value(i), 8192.0 + 10.0) << i;
    }

    // A second window goes on from the state: its first step consumes 11.
    std::vector<CodedFrame> more(4);
    more[1] = {12, 1, 0.75F};
    const auto moreValues = asrtest::encoderValues(more, 1024);
    auto next = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1024, 4}, DataType::float32);
    std::copy(moreValues.begin(), moreValues.end(), next->data<float>());
    const TdtHypothesis second =
        decoder.decodeTdtGreedy(next, 4, 4, *set.decoder(), *set.joint(), state, 0, true, std::nullopt, 0,
                                std::nullopt, nullptr, nullptr, std::nullopt, 0);
    EXPECT_EQ(second.ySequence, (std::vector<int>{12}));
    EXPECT_EQ(state.hiddenState->value(0), 3.0);
    EXPECT_EQ(state.cellState->value(0), 8192.0 + 10.0 + 11.0);
}

TEST(PublicExportDecodingTest, ScriptFilterReadsTheTopKOfTheScores) {
    // "привет" (16) is not Latin: with English asked for, the best Latin
    // alternative among the step's scores replaces it.
    const AsrModels set = exportSet("export-v3", AsrModelVersion::v3);
    std::vector<CodedFrame> frames(4);
    frames[1] = {16, 1, 0.75F, {9, kBlank}, {0.0F, 1.5F, 0.0F}};
    const auto values = asrtest::encoderValues(frames, 1024);
    auto encoder = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1024, 4}, DataType::float32);
    std::copy(values.begin(), values.end(), encoder->data<float>());
    TdtDecoderV3 decoder(ASRConfig::defaultConfig());
    TdtDecoderState state(2);
    const TdtHypothesis hypothesis = decoder.decodeTdtGreedy(
        encoder, 4, 4, *set.decoder(), *set.joint(), state, 0, true, std::nullopt, 0, Language::english,
        &set.vocabulary(), nullptr, std::nullopt, 0);
    ASSERT_EQ(hypothesis.ySequence, (std::vector<int>{9}));
    EXPECT_GT(hypothesis.tokenConfidences[0], 0.0F);
    EXPECT_LT(hypothesis.tokenConfidences[0], 1.0F);
}

std::vector<CodedFrame> threeTokenFrames(const std::vector<int>& tokens) {
    std::vector<CodedFrame> frames(7);
    frames[3] = {tokens[0], 1, 0.9F};
    frames[4] = {tokens[1], 2, 0.8F};  // advances two frames
    frames[6] = {tokens[2], 1, 1.0F};
    return frames;
}

TEST(PublicExportRecognizerTest, OneWindowComesBackAsTextTimingsAndConfidences) {
    const ScopedEnvironment environment{};
    struct Case {
        const char* folder;
        AsrModelVersion version;
        std::vector<int> tokens;
    };
    const Case cases[]{{"export-v3", AsrModelVersion::v3, {10, 11, 7883}},
                       {"export-v2", AsrModelVersion::v2, {10, 11, 21}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const auto manager = managertest::makeManager(exportSet(c.folder, c.version));
        ASSERT_TRUE(manager->isAvailable());
        // 1 s: the preprocessor says 100 feature frames of the 101 it gives.
        std::vector<float> samples = asrtest::encodeFrames(threeTokenFrames(c.tokens), 16000);
        TdtDecoderState state(manager->decoderLayerCount());
        const ASRResult result = manager->transcribe(std::span<const float>(samples), state);
        EXPECT_EQ(result.text, "hello world.");
        EXPECT_NEAR(result.confidence, (0.9F + 0.8F + 1.0F) / 3.0F, 1e-5);
        ASSERT_TRUE(result.tokenTimings.has_value());
        const auto& timings = *result.tokenTimings;
        ASSERT_EQ(timings.size(), 3u);
        const double starts[]{0.16, 0.24, 0.40};
        const double ends[]{0.24, 0.40, 0.48};
        const float confidences[]{0.9F, 0.8F, 1.0F};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(timings[i].tokenId, c.tokens[i]);
            EXPECT_NEAR(timings[i].startTime, starts[i], 1e-9) << i;
            EXPECT_NEAR(timings[i].endTime, ends[i], 1e-9) << i;
            EXPECT_NEAR(timings[i].confidence, confidences[i], 1e-5) << i;
        }
        EXPECT_EQ(state.lastToken, c.tokens[2]);
    }
}

TEST(PublicExportRecognizerTest, LongAudioGoesThroughTheChunkPipelineExactly) {
    const ScopedEnvironment environment{};
    const auto manager = managertest::makeManager(exportSet("export-v3", AsrModelVersion::v3));
    const chunktest::Recording recording = chunktest::codedRecording(750, 30, 900);  // 60 s
    TdtDecoderState state(2);
    const ASRResult result = manager->transcribe(std::span<const float>(recording.samples), state);
    ASSERT_TRUE(result.tokenTimings.has_value());
    std::vector<int> ids;
    for (const TokenTiming& timing : *result.tokenTimings) ids.push_back(static_cast<int>(timing.tokenId));
    EXPECT_EQ(ids, recording.tokens);
    ASSERT_EQ(result.tokenTimings->size(), recording.frames.size());
    for (std::size_t i = 0; i < recording.frames.size(); ++i) {
        ASSERT_NEAR((*result.tokenTimings)[i].startTime, static_cast<double>(recording.frames[i] - 1) * 0.08, 1e-9)
            << i;
    }
    EXPECT_NEAR(result.confidence, 0.9, 1e-4);
}

}  // namespace
}  // namespace ombrisonic
