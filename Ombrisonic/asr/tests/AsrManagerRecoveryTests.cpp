// Empty-decode recovery on the fixture sets: the fixture encoder masks frames
// past the valid mel length, so tokens written after the real samples decode
// only when a retry presents the whole mel as valid.

#include "FrameCode.h"
#include "ManagerFixtureSets.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace ombrisonic {
namespace {

using asrtest::CodedFrame;

constexpr std::int64_t kRealSamples = 48000;  // 3 s
constexpr std::int64_t kValidFrames = 60;

// 3 s of "speech" (energy outside the coded values, which decode as blanks),
// then tokens 10 ... 15 at frames 40 ... 45, past the real samples.
std::vector<float> maskedSpeechWindow(float probability, float level = 0.01F) {
    std::vector<CodedFrame> frames(50, CodedFrame{asrtest::kBlank, 0, 0.0F});
    for (int i = 0; i < 6; ++i) frames[static_cast<std::size_t>(40 + i)] = {10 + i, 1, probability};
    std::vector<float> samples = asrtest::encodeFrames(frames, 240000);
    for (std::int64_t i = 0; i < kRealSamples; ++i) {
        if (i % 1280 >= 128) samples[static_cast<std::size_t>(i)] = (i % 2 == 0) ? level : -level;
    }
    return samples;
}

class LogCapture {
public:
    LogCapture() {
        AppLogger::setRecordSink([this](AppLogger::Level level, std::string_view, std::string_view category,
                                        std::string_view message) {
            if (level != AppLogger::Level::info || category != "ASR") return;
            std::lock_guard lock(mutex_);
            lines_.emplace_back(message);
        });
    }
    ~LogCapture() { AppLogger::setRecordSink(nullptr); }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

AsrManager::WindowDecodeResult decode(AsrManager& manager, const std::vector<float>& samples, TdtDecoderState& state) {
    return manager.decodeWindowWithRecovery(samples, kRealSamples, kValidFrames, state, 0, true, std::nullopt, 0,
                                            std::nullopt, std::nullopt, std::nullopt);
}

TEST(AsrManagerRecoveryTest, EmptyUnderTheActualLengthRecoveredWithEncoderFull) {
    const auto manager = managertest::makeManager(managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    const std::vector<float> samples = maskedSpeechWindow(0.9F);

    TdtDecoderState plain(2);
    const auto actual = manager->decodeWindow(samples, kRealSamples, kValidFrames, InferenceLengthPolicy{}, plain, 0,
                                              true, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(actual.hypothesis.ySequence.empty());
    ASSERT_TRUE(actual.hypothesis.suppressedTokens.empty());

    LogCapture log;
    TdtDecoderState state(2);
    const auto recovered = decode(*manager, samples, state);
    EXPECT_EQ(recovered.hypothesis.ySequence, (std::vector<int>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(recovered.hypothesis.timestamps, (std::vector<int>{40, 41, 42, 43, 44, 45}));
    EXPECT_EQ(recovered.encoderSequenceLength, 188);  // the whole mel counted as valid
    EXPECT_EQ(state.lastToken, 15);                   // the caller holds the accepted retry's state
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Empty decode of 3.0 s of speech recovered with the encoderFull length policy (#909): 6 tokens"}));
}

TEST(AsrManagerRecoveryTest, UnconfidentRetriesAreRejected) {
    const auto manager = managertest::makeManager(managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    LogCapture log;
    TdtDecoderState state(2);
    const auto result = decode(*manager, maskedSpeechWindow(0.65F), state);
    EXPECT_TRUE(result.hypothesis.ySequence.empty());
    EXPECT_FALSE(state.lastToken.has_value());  // as the first attempt left it
    EXPECT_TRUE(log.lines().empty());
}

TEST(AsrManagerRecoveryTest, NoRetryWithoutSpeechOrForOtherVersions) {
    const auto v3 = managertest::makeManager(managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    const std::vector<float> quiet = maskedSpeechWindow(0.9F, 0.002F);  // RMS below 0.003
    ASSERT_FALSE(AsrManager::hasSpeechEnergy(quiet, kRealSamples));
    TdtDecoderState state(2);
    EXPECT_TRUE(decode(*v3, quiet, state).hypothesis.ySequence.empty());

    const auto v2 = managertest::makeManager(managertest::loadFixtureSet("parakeet-tdt-0.6b-v2", AsrModelVersion::v2));
    // The v2 fixture's blank is 1024; ids 10 ... 15 are ordinary tokens there too.
    TdtDecoderState v2State(2);
    EXPECT_TRUE(decode(*v2, maskedSpeechWindow(0.9F), v2State).hypothesis.ySequence.empty());
}

}  // namespace
}  // namespace ombrisonic

namespace ombrisonic {
namespace {

TEST(AsrManagerLengthPolicyTest, TrimmedTailCutsAndSilencesTheEnd) {
    const auto manager = managertest::makeManager(managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    // 160,000 real samples: trimmed to 156,160 (122 frames); frame 123 lies in the silenced part.
    std::vector<CodedFrame> frames(124, CodedFrame{asrtest::kBlank, 0, 0.0F});
    frames[100] = {10, 1, 0.9F};
    frames[119] = {11, 1, 0.9F};
    frames[123] = {12, 1, 0.9F};
    const std::vector<float> samples = asrtest::encodeFrames(frames, 240000);
    const auto decodeWith = [&](InferenceLengthPolicy policy) {
        TdtDecoderState state(2);
        return manager->decodeWindow(samples, 160000, std::nullopt, policy, state, 0, false, std::nullopt, 0,
                                     std::nullopt, std::nullopt, std::nullopt);
    };
    const auto actual = decodeWith(InferenceLengthPolicy{});
    EXPECT_EQ(actual.hypothesis.ySequence, (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(actual.encoderSequenceLength, 126);  // ceil((160000 / 160 + 1) / 8)

    const auto trimmed = decodeWith(InferenceLengthPolicy::trimmedTail);
    EXPECT_EQ(trimmed.hypothesis.ySequence, (std::vector<int>{10, 11}));
    EXPECT_EQ(trimmed.encoderSequenceLength, 123);  // 156,160 samples presented

    // The caller's samples are not touched by the silencing.
    EXPECT_FLOAT_EQ(samples[123 * 1280], asrtest::tokenCode(12));
}

}  // namespace
}  // namespace ombrisonic
