// One 60 s `transcribe` call against four calls of its 15 s windows, on the
// fixture v3 set: the tokens the call gives and how often it runs the encoder.
//
// The fixture front end reads a frame's code from fixed sample offsets of the
// recording's 80 ms frame grid. Windows of exactly 15 s (187.5 frames) put the
// code of windows 1 and 3 half a frame off that grid: a call over the whole
// minute hears 30 s of sound without words there, while each window alone
// (its code on its own grid) reads every token. Windows of 187 frames keep
// every token on the grid.

#include "FrameCode.h"
#include "ManagerFixtureSets.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrisonic {
namespace {

constexpr std::size_t kWindows = 4;

struct TimedId {
    std::int64_t id;
    double start;
    bool operator==(const TimedId&) const = default;
};

// Four windows, a token every fourth frame (a word); with `speech`, energy the
// front end does not read in the frames of two words out of three.
std::vector<float> minuteOfWindows(std::size_t windowSamples, bool speech) {
    const std::size_t windowFrames = windowSamples / asrtest::kSamplesPerFrame;
    std::vector<float> audio;
    for (std::size_t w = 0; w < kWindows; ++w) {
        std::vector<asrtest::CodedFrame> frames(windowFrames);
        for (std::size_t f = 2; f + 2 < frames.size(); f += 4) {
            frames[f] = {static_cast<int>(1 + (f / 4 + w) % 11), 1, 0.9F};
        }
        std::vector<float> window = asrtest::encodeFrames(frames, windowSamples);
        for (std::size_t f = 0; speech && f < windowFrames; ++f) {
            if ((f / 4) % 3 == 2) continue;
            for (std::size_t j = 128; j < asrtest::kSamplesPerFrame; ++j) {
                window[f * asrtest::kSamplesPerFrame + j] = j % 2 == 0 ? 0.04F : -0.04F;
            }
        }
        audio.insert(audio.end(), window.begin(), window.end());
    }
    return audio;
}

std::vector<TimedId> timedIds(const ASRResult& result, double offsetSeconds = 0.0) {
    std::vector<TimedId> ids;
    for (const TokenTiming& timing : result.tokenTimings.value()) {
        ids.push_back({timing.tokenId, timing.startTime + offsetSeconds});
    }
    return ids;
}

TEST(AsrManagerLongCallTest, AMinuteInOneCallGivesItsWindowsTokensWithFewEncoderRuns) {
    const ScopedEnvironment environment{};
    struct Case {
        const char* name;
        std::size_t windowSamples;
        bool speech;
        std::vector<std::size_t> readableWindows;  // whose tokens the call hears
        std::uint64_t maxEncoderRuns;
    };
    const Case cases[]{
        // Five windows of 187 frames cover the minute with their 2 s overlaps.
        {"windows on the frame grid", 187 * asrtest::kSamplesPerFrame, true, {0, 1, 2, 3}, 5},
        // Five windows; the last, all of it without words, with its five
        // length-policy retries; one probe of the 15 s gap with three excerpts
        // decoded once each: the two from the gap's start and middle hold no
        // word the windows heard, the third (the gap with its context) hears
        // the words before the gap.
        {"15 s windows", 240000, false, {0, 2}, 13},
    };
    const AsrModels models = managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3);
    const auto manager = managertest::makeManager(models);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> audio = minuteOfWindows(c.windowSamples, c.speech);
        std::vector<TimedId> expected;
        for (const std::size_t k : c.readableWindows) {
            TdtDecoderState state(2);
            const ASRResult window =
                manager->transcribe(std::span<const float>(audio).subspan(k * c.windowSamples, c.windowSamples), state);
            const std::vector<TimedId> ids = timedIds(window, static_cast<double>(k * c.windowSamples) / 16000.0);
            expected.insert(expected.end(), ids.begin(), ids.end());
        }
        ASSERT_EQ(expected.size(), c.readableWindows.size() * 46);

        models.encoder()->resetRunStatistics();
        TdtDecoderState state(2);
        const ASRResult call = manager->transcribe(std::span<const float>(audio), state);
        const std::vector<TimedId> heard = timedIds(call);
        ASSERT_EQ(heard.size(), expected.size());
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].id, expected[i].id) << i;
            EXPECT_NEAR(heard[i].start, expected[i].start, 1e-6) << i;
        }
        EXPECT_LE(models.encoder()->runStatistics().calls, c.maxEncoderRuns);
    }
}

}  // namespace
}  // namespace ombrisonic
