// Vocabulary boosting in the sliding-window recognizer through a real
// boosting session: the v3 fixture set decodes the frame code of
// tests/support/FrameCode.h, the CTC fixture set (tests/fixtures/vocabulary/ctc)
// reads the code of tests/support/CtcFrameCode.h from the same audio.
//
// Both codes sit in the first values of each 1,280-sample frame, so one frame
// carries only one of them. They share an audio because the recognizer's
// decoder steps over frames: a token with duration bin 4 moves it four frames
// on, and the three frames it skips carry the CTC term's token.

#include "ombrisonic/asr/streaming/SlidingWindowAsrManager.h"

#include "CtcFrameCode.h"
#include "FrameCode.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace sliding_window_boosting_tests {

using ombrisonic::AsrModels;
using ombrisonic::AsrModelVersion;
using ombrisonic::CtcModels;
using ombrisonic::CustomVocabularyContext;
using ombrisonic::CustomVocabularyTerm;
using ombrisonic::SlidingWindowAsrManager;
using platform::audio::AudioFormat;
using platform::audio::AudioPCMBuffer;

namespace fs = std::filesystem;

constexpr std::size_t kRate = 16000;
constexpr std::int64_t kCtcTerm = 18;  // a single-token term in the CTC fixture vocabulary

// v3 fixture ids: 1 ▁the, 2 ▁quick, 3 ▁brown, 4 ▁fox, 22 ",".
// Six seconds: the end-of-input flush cuts one window from sample 0, so the
// frames below are the window's frames.
std::vector<float> brownieAudio(int afterBrown = 4, bool withTerm = true) {
    std::vector<float> samples(6 * kRate, 0.0F);
    asrtest::writeFrame(samples, 10, {1, 1, 0.95F});
    asrtest::writeFrame(samples, 12, {2, 1, 0.95F});
    asrtest::writeFrame(samples, 14, {3, 4, 0.95F});  // "brown" steps to frame 18
    for (std::size_t frame = 15; withTerm && frame < 18; ++frame) ctctest::codeFrame(samples, frame, kCtcTerm);
    asrtest::writeFrame(samples, 18, {afterBrown, 1, 0.95F});
    if (afterBrown != 4) asrtest::writeFrame(samples, 20, {4, 1, 0.95F});
    return samples;
}

void streamInSeconds(SlidingWindowAsrManager& manager, const std::vector<float>& samples) {
    for (std::size_t at = 0; at < samples.size(); at += kRate) {
        const std::size_t count = std::min(kRate, samples.size() - at);
        AudioPCMBuffer buffer(AudioFormat::monoFloat(kRate), static_cast<std::uint32_t>(count));
        buffer.setFrameLength(static_cast<std::uint32_t>(count));
        std::copy(samples.begin() + static_cast<std::ptrdiff_t>(at),
                  samples.begin() + static_cast<std::ptrdiff_t>(at + count), buffer.floatChannelData()[0]);
        manager.streamAudio(buffer);
    }
}

// The fixture spells no "brownie": the term brings its CTC id.
CustomVocabularyContext brownieVocabulary() {
    return CustomVocabularyContext({CustomVocabularyTerm("Brownie", std::nullopt, std::nullopt, std::nullopt,
                                                         std::vector<std::int64_t>{kCtcTerm})});
}

class SlidingWindowBoostingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        v3 = std::make_unique<AsrModels>(
            AsrModels::loadLocal(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), AsrModelVersion::v3));
        ctc = std::make_unique<CtcModels>(CtcModels::loadDirect(tvtest::fixturePath("vocabulary/ctc/base")));
    }
    static void TearDownTestSuite() {
        v3.reset();
        ctc.reset();
    }

    static std::unique_ptr<AsrModels> v3;
    static std::unique_ptr<CtcModels> ctc;
};

std::unique_ptr<AsrModels> SlidingWindowBoostingTest::v3;
std::unique_ptr<CtcModels> SlidingWindowBoostingTest::ctc;

TEST_F(SlidingWindowBoostingTest, WithoutBoostingTheRecognizerTextStands) {
    auto manager = SlidingWindowAsrManager::create();
    manager->loadModels(*v3);
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, brownieAudio());
    EXPECT_EQ(manager->finish(), "the quick brown fox");
}

TEST_F(SlidingWindowBoostingTest, FinishRendersTheTermTheCtcModelsHeard) {
    dltest::LogCapture logs;
    auto manager = SlidingWindowAsrManager::create();
    manager->configureVocabularyBoosting(brownieVocabulary(), *ctc);
    EXPECT_TRUE(logs.contains("Vocabulary boosting configured with 1 terms (isLargeVocab: false)"));
    manager->loadModels(*v3);
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, brownieAudio());
    EXPECT_EQ(manager->finish(), "the quick Brownie fox");

    const auto update = updates.tryReceive();
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->text, "the quick Brownie fox");
    EXPECT_EQ(update->tokenIds, (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(update->ctcDetectedTerms, (std::vector<std::string>{"Brownie"}));
    EXPECT_EQ(update->ctcAppliedTerms, (std::vector<std::string>{"Brownie"}));
    ASSERT_TRUE(update->ctcReplacements.has_value());
    ASSERT_EQ(update->ctcReplacements->size(), 1U);
    EXPECT_EQ(update->ctcReplacements->front().originalWord, "brown");
    EXPECT_TRUE(update->ctcReplacements->front().shouldReplace);
    EXPECT_EQ(update->volatileTranscript, "the quick Brownie fox");
}

TEST_F(SlidingWindowBoostingTest, TheThresholdsReachTheSession) {
    ombrisonic::VocabularyBoostingSession::Thresholds thresholds;
    thresholds.detectionMinScore = 1.0F;  // above any log-probability: no term is reported heard
    auto manager = SlidingWindowAsrManager::create();
    manager->configureVocabularyBoosting(brownieVocabulary(), *ctc, std::nullopt, thresholds);
    manager->loadModels(*v3);
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, brownieAudio());
    EXPECT_EQ(manager->finish(), "the quick Brownie fox");
    const auto update = updates.tryReceive();
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->ctcDetectedTerms, std::vector<std::string>{});
    EXPECT_EQ(update->ctcAppliedTerms, (std::vector<std::string>{"Brownie"}));
}

TEST_F(SlidingWindowBoostingTest, NothingIsReplacedWhenTheAudioLacksTheTerm) {
    auto manager = SlidingWindowAsrManager::create();
    manager->configureVocabularyBoosting(brownieVocabulary(), *ctc);
    manager->loadModels(*v3);
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, brownieAudio(4, false));
    EXPECT_EQ(manager->finish(), "the quick brown fox");
    const auto update = updates.tryReceive();
    ASSERT_TRUE(update.has_value());
    // Boosting ran: the detected terms are there, empty; nothing was applied.
    EXPECT_EQ(update->ctcDetectedTerms, std::vector<std::string>{});
    EXPECT_FALSE(update->ctcAppliedTerms.has_value());
    EXPECT_FALSE(update->ctcReplacements.has_value());
}

TEST_F(SlidingWindowBoostingTest, TheReplacementKeepsTheWordsPunctuation) {
    auto manager = SlidingWindowAsrManager::create();
    manager->configureVocabularyBoosting(brownieVocabulary(), *ctc);
    manager->loadModels(*v3);
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, brownieAudio(22));
    EXPECT_EQ(manager->finish(), "the quick Brownie, fox");
}

TEST_F(SlidingWindowBoostingTest, ARetractedReplacementLeavesTheTranscriptWithItsPunctuation) {
    // Twenty seconds: the first window (0 ... 208,000) ends with "brown ," over
    // the term, shown as "Brownie,"; the flush window, 112,000 samples (87.5
    // frames) on, hears "brown s ," and takes the first window's two tokens
    // back. Only "Brownie," with the comma carried over finds the shown text.
    // Each window's codes sit half a frame off the other's grid, so neither
    // reads the other's.
    std::vector<float> samples(20 * kRate, 0.0F);
    const auto code = [&](std::size_t offset, std::size_t brownFrame, bool plural) {
        std::vector<float> part;
        asrtest::writeFrame(part, brownFrame, {3, 4, 0.95F});
        for (std::size_t frame = brownFrame + 1; frame < brownFrame + 4; ++frame) {
            ctctest::codeFrame(part, frame, kCtcTerm);
        }
        if (plural) asrtest::writeFrame(part, brownFrame + 4, {6, 1, 0.95F});
        asrtest::writeFrame(part, brownFrame + (plural ? 5 : 4), {22, 1, 0.95F});
        for (std::size_t i = brownFrame * 1280; i < part.size(); ++i) {
            if (part[i] != 0.0F) samples[offset + i] = part[i];
        }
    };
    asrtest::writeFrame(samples, 10, {1, 1, 0.95F});
    asrtest::writeFrame(samples, 20, {2, 1, 0.95F});
    code(0, 157, false);
    code(112000, 69, true);
    auto over = asrtest::frameValues({7, 1, 0.95F});
    std::copy(over.begin(), over.end(), samples.begin() + 112000 + 80 * 1280);

    auto manager = SlidingWindowAsrManager::create();
    manager->configureVocabularyBoosting(brownieVocabulary(), *ctc);
    manager->loadModels(*v3);
    auto updates = manager->transcriptionUpdates();
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, samples);
    const std::string text = manager->finish();
    const auto first = updates.tryReceive();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->text, "the quick Brownie,");
    const auto second = updates.tryReceive();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->text, "Brownie, over");
    EXPECT_EQ(text, "the quick Brownie, over");
}

TEST_F(SlidingWindowBoostingTest, SessionErrorPassesUnchangedAndKeepsTheEarlierBoosting) {
    tvtest::ScratchDir scratch;  // no tokenizer.json: the session cannot be made
    const CtcModels noTokenizer(ctc->melSpectrogram(), ctc->encoder(), ctc->configuration(), ctc->vocabulary(),
                                ctc->variant(), scratch.path());
    dltest::LogCapture logs;
    auto manager = SlidingWindowAsrManager::create();
    manager->configureVocabularyBoosting(brownieVocabulary(), *ctc);
    try {
        manager->configureVocabularyBoosting(brownieVocabulary(), noTokenizer);
        FAIL() << "the session was made without a tokenizer";
    } catch (const ombrisonic::CtcTokenizerError& error) {
        EXPECT_NE(std::string(error.what()).find(scratch.path().string()), std::string::npos) << error.what();
    }
    EXPECT_EQ(logs.countStartingWith("Vocabulary boosting configured with "), 1U);
    manager->loadModels(*v3);
    manager->startStreaming(ombrisonic::AudioSource::microphone);
    streamInSeconds(*manager, brownieAudio());
    EXPECT_EQ(manager->finish(), "the quick Brownie fox");
}

}  // namespace sliding_window_boosting_tests
