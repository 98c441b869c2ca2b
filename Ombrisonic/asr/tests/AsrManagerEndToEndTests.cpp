// Token sequences written into audio (the fixture frame code) come back through
// the real model loading, prediction and decoding code.

#include "FrameCode.h"
#include "ManagerFixtureSets.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/WAVWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace ombrisonic {
namespace {

using asrtest::CodedFrame;
using asrtest::kBlank;

// One model set with the tokens to write into audio and what must come back. Joining the pieces
// and dropping the leading blank gives the text.
struct SetCase {
    const char* folder;
    AsrModelVersion version;
    std::vector<int> tokens;  // three tokens written at frames 3, 4 and 6
    std::string text;
    std::vector<std::string> pieces;
};

// Shared by the tests that use the three-token audio. ASSERT macros need a void function, and a
// failed one leaves just this helper, so the calling test carries on.
void expectThreeTokenResult(const ASRResult& result, const SetCase& c, double duration) {
    EXPECT_EQ(result.text, c.text);
    // The overall confidence is the mean of the token confidences: (0.9 + 0.8 + 1.0) / 3 = 0.9.
    EXPECT_NEAR(result.confidence, (0.9F + 0.8F + 1.0F) / 3.0F, 1e-6);
    EXPECT_DOUBLE_EQ(result.duration, duration);
    ASSERT_TRUE(result.tokenTimings.has_value());
    const auto& timings = *result.tokenTimings;
    ASSERT_EQ(timings.size(), 3U);
    // One frame lasts 0.08 s, or 1280 samples at 16 kHz. Frame 3 less one is 2 x 0.08 = 0.16, and
    // frame 6 gives 5 x 0.08 = 0.40.
    const double starts[]{0.16, 0.24, 0.40};  // frames 3, 4, 6 less the emission delay of one frame
    // Each end is the start plus the duration in frames: the second token starts at 0.24 and lasts
    // two frames, so it ends at 0.40.
    const double ends[]{0.24, 0.40, 0.48};    // durations 1, 2 and 1 frames
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(timings[i].tokenId, c.tokens[i]);
        EXPECT_EQ(timings[i].token, c.pieces[i]);
        EXPECT_NEAR(timings[i].startTime, starts[i], 1e-9) << i;
        EXPECT_NEAR(timings[i].endTime, ends[i], 1e-9) << i;
    }
    EXPECT_FALSE(result.performanceMetrics.has_value());
}

// Later tests take entry 0 and pair it with a two-layer decoder state, so the v3 set has to stay
// first.
const SetCase kSets[]{
    {"parakeet-tdt-0.6b-v3", AsrModelVersion::v3, {10, 11, 7883}, "hello world.", {" hello", " world", "."}},
    {"parakeet-tdt-ctc-110m", AsrModelVersion::tdtCtc110m, {10, 11, 21}, "hello world.", {" hello", " world", "."}},
    {"parakeet-ja", AsrModelVersion::tdtJa, {1, 2, 4}, "\u3053\u3093\u306B\u3061\u306F\u4E16\u754C\u3002",
     {" \u3053\u3093\u306B\u3061\u306F", "\u4E16\u754C", "\u3002"}},
    {"parakeet-tdt-0.6b-v2", AsrModelVersion::v2, {10, 11, 21}, "hello world.", {" hello", " world", "."}},
};

TEST(AsrManagerEndToEndTest, SamplesComeBackAsTextAndTimings) {
    const ScopedEnvironment environment{};
    for (const SetCase& c : kSets) {
        SCOPED_TRACE(c.folder);
        const auto manager = managertest::makeManager(managertest::loadFixtureSet(c.folder, c.version));
        ASSERT_TRUE(manager->isAvailable());
        EXPECT_EQ(manager->decoderLayerCount(), c.version == AsrModelVersion::tdtCtc110m ? 1 : 2);
        std::vector<float> samples = asrtest::encodeFrames(asrtest::threeTokenFrames(c.tokens), 16000);
        // The state must be built with the layer count of the loaded version: 1 for tdtCtc110m, 2
        // for the other sets.
        TdtDecoderState state(manager->decoderLayerCount());
        const ASRResult result = manager->transcribe(std::span<const float>(samples), state);
        expectThreeTokenResult(result, c, 1.0);
        // The state is passed by reference and keeps the last token emitted, which a following
        // call would start from.
        EXPECT_EQ(state.lastToken, c.tokens[2]);
        EXPECT_FALSE(state.timeJump.has_value());  // a single window is the last one
    }
}

TEST(AsrManagerEndToEndTest, AvailabilityByVersion) {
    const auto fused = managertest::makeManager(managertest::loadFixtureSet("parakeet-tdt-ctc-110m", AsrModelVersion::tdtCtc110m));
    EXPECT_TRUE(fused->isAvailable());
    // In the fused set one model does both steps, so the encoder output is read from the
    // preprocessor. The split v3 set reads it from its separate encoder.
    EXPECT_EQ(fused->encoderOutputModel(), fused->preprocessorModel());
    EXPECT_TRUE(fused->usesMelChunkContext());

    const auto v3 = managertest::makeManager(managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    EXPECT_TRUE(v3->isAvailable());
    EXPECT_FALSE(v3->usesMelChunkContext());
    EXPECT_EQ(v3->encoderOutputModel(), v3->encoderModel());
    EXPECT_EQ(v3->punctuationTokenIds(), (std::set<int>{21, 23, 7883, 8020}));  // every "." and "?" of the fixture vocabulary
    v3->setEncoderModel(nullptr);
    EXPECT_FALSE(v3->isAvailable());  // a split-frontend version needs its encoder

    v3->cleanup();
    EXPECT_FALSE(v3->isAvailable());
    EXPECT_FALSE(v3->asrModels().has_value());
    // Token text can still be looked up after cleanup, although the models are gone.
    EXPECT_EQ(v3->tokenIdsToText(std::vector<int>{10, 11}), "hello world");
}

// Tests both sides of each limit. At 16 kHz, 4800 samples are 0.3 s, the shortest accepted input,
// and 240000 are 15 s, the longest that fits one window.
TEST(AsrManagerEndToEndTest, LengthLimits) {
    const auto manager = managertest::makeManager(managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    TdtDecoderState state(2);
    // Returns the error code, or nullopt when transcription succeeds. Any exception other than
    // ASRError escapes and fails the test.
    const auto codeOf = [&](std::size_t count) -> std::optional<ASRError::Code> {
        const std::vector<float> samples(count, 0.0F);
        try {
            manager->transcribe(std::span<const float>(samples), state);
            return std::nullopt;
        } catch (const ASRError& error) {
            return error.code();
        }
    };
    EXPECT_EQ(codeOf(4799), ASRError::Code::invalidAudioData);
    EXPECT_EQ(codeOf(4800), std::nullopt);
    EXPECT_EQ(codeOf(240000), std::nullopt);
    EXPECT_EQ(codeOf(240001), std::nullopt);  // long audio goes through the chunk pipeline
}

TEST(AsrManagerEndToEndTest, DurationIsTheUnpaddedLength) {
    const ScopedEnvironment environment{};
    const SetCase& c = kSets[0];
    const auto manager = managertest::makeManager(managertest::loadFixtureSet(c.folder, c.version));
    std::vector<float> samples = asrtest::encodeFrames(asrtest::threeTokenFrames(c.tokens), 16001);
    TdtDecoderState state(2);
    // 16001 / 16000 = 1.0000625. A duration taken after padding to the full window would come out
    // as 15 s.
    expectThreeTokenResult(manager->transcribe(std::span<const float>(samples), state), c, 1.0000625);
}

// The same samples go in once as a file and once as a PCM buffer, and both must give the result of
// the plain sample call. Each call gets its own decoder state so that nothing carries over from
// the first.
TEST(AsrManagerEndToEndTest, FileAndBufferEntryPoints) {
    const ScopedEnvironment environment{};
    const SetCase& c = kSets[0];
    const auto manager = managertest::makeManager(managertest::loadFixtureSet(c.folder, c.version));
    const std::vector<float> samples = asrtest::encodeFrames(asrtest::threeTokenFrames(c.tokens), 16000);

    tvtest::ScratchDir scratch;
    const auto file = scratch / "coded.wav";
    {
        // Float samples at the target rate avoid rounding and resampling, either of which could
        // disturb the coded values.
        platform::audio::WAVWriter writer(file, 16000, 1, platform::audio::WAVSampleFormat::float32);
        writer.write(samples.data(), samples.size());
        // Closed before transcribe opens the file, so that the header and all samples are on disk.
        writer.close();
    }
    TdtDecoderState fileState(2);
    expectThreeTokenResult(manager->transcribe(file, fileState), c, 1.0);

    platform::audio::AudioPCMBuffer buffer(platform::audio::AudioFormat::monoFloat(16000), 16000);
    std::copy(samples.begin(), samples.end(), buffer.floatChannelData()[0]);
    // The constructor argument is the capacity; the frame length says how many of those samples
    // are valid.
    buffer.setFrameLength(16000);
    TdtDecoderState bufferState(2);
    expectThreeTokenResult(manager->transcribe(buffer, bufferState), c, 1.0);
}

TEST(AsrManagerEndToEndTest, EncoderLadderRunsTheShortFunctionOnACutMel) {
    const ScopedEnvironment environment{};
    const auto manager = managertest::makeManager(managertest::loadUltraSetWithLadder());
    // Sorted from short to long. At 100 mel frames a second plus one, 3 s give 301 frames and the
    // 5 s step takes 501, so the 15 s step is not needed.
    EXPECT_EQ(manager->encoderLadderSeconds(), (std::vector<double>{5.0, 15.0}));
    // 3 s of audio: 301 valid mel frames, so the 501-frame function runs; it
    // only accepts a mel of exactly that length.
    std::vector<float> samples = asrtest::encodeFrames(asrtest::threeTokenFrames({10, 11, 7883}), 48000);
    TdtDecoderState state(2);
    const ASRResult result = manager->transcribe(std::span<const float>(samples), state);
    EXPECT_EQ(result.text, "hello world.");
    ASSERT_TRUE(result.tokenTimings.has_value());
    EXPECT_EQ(result.tokenTimings->size(), 3U);
}

}  // namespace
}  // namespace ombrisonic

namespace ombrisonic {
namespace {

// Six threads use two managers built from one model set, three threads on each. Both kinds of
// sharing are covered: several calls into one manager, and two managers over the same models.
TEST(AsrManagerConcurrencyTest, RecognizersSharingOneModelSetDecodeAtTheSameTime) {
    const ScopedEnvironment environment{};
    const SetCase& c = kSets[0];
    const AsrModels models = managertest::loadFixtureSet(c.folder, c.version);
    const auto shared = managertest::makeManager(models);
    const auto other = managertest::makeManager(models);
    const std::vector<float> samples = asrtest::encodeFrames(asrtest::threeTokenFrames(c.tokens), 16000);

    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<std::string> texts(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            AsrManager& manager = i % 2 == 0 ? *shared : *other;
            // The decoder state is changed by transcribe, so each thread owns one. It is kept over
            // the three rounds, so leftovers from an earlier round must not alter the text.
            TdtDecoderState state(2);
            for (int round = 0; round < 3; ++round) {
                texts[i] = manager.transcribe(std::span<const float>(samples), state).text;
            }
        });
    }
    // The texts are read only after all threads have been joined.
    for (std::thread& thread : threads) thread.join();
    for (const std::string& text : texts) EXPECT_EQ(text, c.text);
}

}  // namespace
}  // namespace ombrisonic
namespace ombrisonic {
namespace {

TEST(AsrManagerEndToEndTest, DenseSingleWindowKeepsEveryToken) {
    // 186 tokens in one 15 s window: more than the decoder's default cap of 150
    // per window, which must not cut the tail off a transcription of one window.
    const auto manager = managertest::makeManager(managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    // 187 frames of 1280 samples make 239360, the most whole frames that fit into 240000.
    std::vector<CodedFrame> frames(187);
    // Fills all frames but the last. Ids cycle through 1 to 11, and each token lasts one frame, so
    // there is one token per frame.
    for (std::size_t f = 0; f + 1 < frames.size(); ++f) frames[f] = {static_cast<int>(1 + f % 11), 1, 0.9F};
    const std::vector<float> samples = asrtest::encodeFrames(frames, 240000);
    TdtDecoderState state(2);
    const ASRResult result = manager->transcribe(std::span<const float>(samples), state);
    ASSERT_TRUE(result.tokenTimings.has_value());
    ASSERT_EQ(result.tokenTimings->size(), 186U);
    // The last token was written at f = 185, and 185 % 11 is 9, so its id is 10. Checking it shows
    // that the tail survived, not just that the count is right.
    EXPECT_EQ(result.tokenTimings->back().tokenId, 1 + 185 % 11);

    // A window decoded for the long-audio pipeline keeps the configured cap.
    TdtDecoderState windowState(2);
    // Calls the window decoder directly on the same samples with a fresh state. The cap of 150
    // applies on this path, so 36 of the 186 tokens are cut off.
    const auto window = manager->decodeWindow(samples, std::nullopt, std::nullopt, InferenceLengthPolicy{},
                                              windowState, 0, false, std::nullopt, 0, std::nullopt, std::nullopt,
                                              std::nullopt);
    EXPECT_EQ(window.hypothesis.ySequence.size(), 150U);
}

}  // namespace
}  // namespace ombrisonic

namespace ombrisonic {
namespace {

// A language hint given to a version that cannot filter by script must not fail or change the
// decoding; it just leaves a debug line that names the version.
TEST(AsrManagerEndToEndTest, LanguageHintIgnoredWithADebugLineByOtherVersions) {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    // The sink refers to local variables of this test, so it has to be removed before they go out
    // of scope.
    AppLogger::setRecordSink([&](AppLogger::Level level, std::string_view, std::string_view category,
                                 std::string_view message) {
        // Other levels and categories are skipped before the lock is taken.
        if (level != AppLogger::Level::debug || category != "ASR") return;
        std::lock_guard lock(linesMutex);
        lines.emplace_back(message);
    });
    const struct {
        const char* folder;
        AsrModelVersion version;
        const char* line;
    } cases[]{
        {"parakeet-tdt-0.6b-v2", AsrModelVersion::v2,
         "Ignoring `language` hint: script filtering requires the v3 joint decoder; loaded model is v2."},
        {"parakeet-tdt-ctc-110m", AsrModelVersion::tdtCtc110m,
         "Ignoring `language` hint: script filtering requires the v3 joint decoder; loaded model is tdtCtc110m."},
        {"parakeet-ja", AsrModelVersion::tdtJa,
         "Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports Latin/Cyrillic only; Japanese "
         "output is always kept."},
    };
    for (const auto& c : cases) {
        const auto manager = managertest::makeManager(managertest::loadFixtureSet(c.folder, c.version));
        const std::vector<float> samples = asrtest::encodeFrames(asrtest::threeTokenFrames({10, 11, 12}), 16000);
        TdtDecoderState state(manager->decoderLayerCount());
        const ASRResult result = manager->transcribe(std::span<const float>(samples), state, Language::english);
        EXPECT_EQ(result.tokenTimings->size(), 3U) << c.folder;  // decoded as without a hint
        // Taken only after transcribe returns and released at the end of each pass. The sink locks
        // the same non-recursive mutex, so holding it during a call that logs would block.
        std::lock_guard lock(linesMutex);
        // Lines from earlier cases stay in the list, but each expected text is different, so an
        // old line cannot satisfy a later case.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.folder;
    }
    AppLogger::setRecordSink(nullptr);
}

}  // namespace
}  // namespace ombrisonic
