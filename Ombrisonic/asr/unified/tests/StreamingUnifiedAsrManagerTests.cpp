/*
 * Runs the streaming engine on silence against fixture models whose tokens tell which window frame
 * was decoded, so the expected ids show how windows were cut and joined. With 1,280 samples per 80
 * ms frame, a chunk of 2 and a look-ahead of 2, the first window opens at 5,120 samples and each
 * later one after 2,560 more. Further tests cover reset, also from a second thread, engines
 * without models, an encoder that reports a bad length, and the language prompt.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/unified/StreamingUnifiedAsrManager.h"

namespace ombrisonic {
namespace {

// The fixture encoder answers token (window-local frame + 1) for every valid frame.
std::unique_ptr<StreamingUnifiedAsrManager> loadedUnifiedEngine(std::int64_t chunk = 2, std::int64_t right = 2) {
    auto engine = std::make_unique<StreamingUnifiedAsrManager>(std::nullopt, UnifiedConfig::standard(chunk, right),
                                                               UnifiedEncoderPrecision::int8);
    engine->loadModelsFrom(tvtest::fixturePath("asr/unified/parakeet"));
    return engine;
}

void appendUnifiedSilence(StreamingUnifiedAsrManager& engine, std::int64_t count) {
    engine.appendSamples(std::vector<float>(static_cast<std::size_t>(count), 0.0f));
}

// Builds the expected transcript for a run of ids: 1 to 3 gives "w1 w2 w3", with no leading space.
std::string unifiedWords(std::int64_t first, std::int64_t last) {
    std::string text;
    for (std::int64_t i = first; i <= last; ++i) text += (text.empty() ? "w" : " w") + std::to_string(i);
    return text;
}

TEST(StreamingUnifiedAsrManagerTest, FirstWindowNeedsChunkAndLookAhead) {
    auto engine = loadedUnifiedEngine();
    EXPECT_EQ(engine->displayName(), "Parakeet Unified 0.6B (320ms)");
    // One sample short of the first window: (2 + 2) * 1,280 = 5,120.
    appendUnifiedSilence(*engine, 5'119);
    engine->processBufferedAudio();
    EXPECT_EQ(engine->processedChunks(), 0);
    appendUnifiedSilence(*engine, 1);
    engine->processBufferedAudio();
    EXPECT_EQ(engine->processedChunks(), 1);
    // Four valid frames, the last two held back as look-ahead.
    EXPECT_EQ(engine->accumulatedTokenIds(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(engine->getPartialTranscript(), "w1 w2");

    // finish decodes the held-back frames with nothing held back, once.
    EXPECT_EQ(engine->finish(), "w1 w2 w3 w4");
    EXPECT_EQ(engine->processedChunks(), 2);
    // A second finish returns the same text and runs no further window, so the count stays at 2.
    EXPECT_EQ(engine->finish(), "w1 w2 w3 w4");
    EXPECT_EQ(engine->processedChunks(), 2);
}

TEST(StreamingUnifiedAsrManagerTest, FinishWithoutAudioIsEmpty) {
    auto engine = loadedUnifiedEngine();
    EXPECT_EQ(engine->finish(), "");
    EXPECT_EQ(engine->processedChunks(), 0);
}

TEST(StreamingUnifiedAsrManagerTest, SlidingWindowsDecodeEveryFrameOnce) {
    auto engine = loadedUnifiedEngine();
    std::vector<std::string> partials;
    engine->setPartialTranscriptCallback([&](const std::string& text) { partials.push_back(text); });
    // 10 s in uneven pieces, processed as they come.
    std::int64_t total = 0;
    // The pieces don't line up with the window steps, so windows have to form from the running
    // total. They end at 5,120, 7,680 and so on up to 158,720, which decodes frames 0 to 121;
    // finish then covers the last 1,280 samples and decodes frames 122 to 124.
    for (const std::int64_t piece : {3'000, 7'777, 40'000, 1'280, 60'000, 47'943}) {
        appendUnifiedSilence(*engine, piece);
        total += piece;
        engine->processBufferedAudio();
    }
    ASSERT_EQ(total, 160'000);
    engine->finish();

    // 125 encoder frames of 80 ms, each decoded once, in order. Frame 122 opens the final
    // window as window frame 71, whose token 72 repeats the last one: the joint gives the blank.
    const auto timings = engine->consumeTokenTimings();
    std::vector<std::int64_t> frames;
    for (const auto& timing : timings) {
        // Adding 0.5 rounds to the nearest frame, since the division may land just below a whole
        // number.
        frames.push_back(static_cast<std::int64_t>(timing.startTime / 0.08 + 0.5));
        EXPECT_NEAR(timing.endTime - timing.startTime, 0.08, 1e-9);
    }
    std::vector<std::int64_t> expected;
    for (std::int64_t f = 0; f < 125; ++f) {
        if (f != 122) expected.push_back(f);
    }
    EXPECT_EQ(frames, expected);
    // Sliding windows decode their frames 70 and 71; the final one 71 to 73.
    EXPECT_EQ(timings[80].token, " w71");
    EXPECT_EQ(timings.back().tokenId, 74);
    EXPECT_FLOAT_EQ(timings.back().confidence, 0.74f);
    EXPECT_FALSE(partials.empty());
    EXPECT_EQ(partials.front(), "w1 w2");
    // Taking the token timings has used up the word timings as well.
    EXPECT_TRUE(engine->consumeWordTimings().empty());
}

TEST(StreamingUnifiedAsrManagerTest, ResetStartsTheStreamAgain) {
    auto engine = loadedUnifiedEngine();
    // Enough for six windows, the last ending at 17,920, so there is text, timings and a stream
    // position to clear.
    appendUnifiedSilence(*engine, 20'000);
    engine->processBufferedAudio();
    ASSERT_FALSE(engine->getPartialTranscript().empty());
    engine->reset();
    EXPECT_EQ(engine->getPartialTranscript(), "");
    EXPECT_TRUE(engine->consumeTokenTimings().empty());
    // The first window must again need its look-ahead. With a leftover stream position, this
    // amount would not stop exactly one sample short.
    appendUnifiedSilence(*engine, 5'119);
    engine->processBufferedAudio();
    EXPECT_EQ(engine->processedChunks(), 0);
    appendUnifiedSilence(*engine, 1);
    engine->processBufferedAudio();
    const auto words = engine->consumeWordTimings();
    ASSERT_EQ(words.size(), 2u);
    // Times start at 0 again and don't continue from the audio before the reset.
    EXPECT_DOUBLE_EQ(words[0].startTime, 0.0);
}

TEST(StreamingUnifiedAsrManagerTest, UnloadedEngineBuffersButDoesNotDecode) {
    StreamingUnifiedAsrManager engine(std::nullopt, UnifiedConfig::standard(2, 2), UnifiedEncoderPrecision::int8);
    // With no configuration passed in, an int8 engine ends up on CPU and Neural Engine, even
    // before a load.
    EXPECT_EQ(engine.mlConfiguration().computeUnits, platform::ml::ComputeUnits::cpuAndNeuralEngine);
    appendUnifiedSilence(engine, 10'000);
    // Written as try and catch, not EXPECT_THROW, because the error's code is checked too.
    try {
        engine.processBufferedAudio();
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::notInitialized);
    }
    EXPECT_THROW(engine.finish(), ASRError);

    auto loaded = loadedUnifiedEngine();
    // After cleanup a loaded engine has to refuse work just like one that never loaded.
    loaded->cleanup();
    EXPECT_THROW(loaded->processBufferedAudio(), ASRError);
}

TEST(StreamingUnifiedAsrManagerTest, LongerGeometryFirstWindow) {
    auto engine = loadedUnifiedEngine(13, 13);
    EXPECT_EQ(engine->displayName(), "Parakeet Unified 0.6B (2080ms)");
    // (13 + 13) * 1,280 = 33,280 samples, which is 26 frames of 80 ms or the 2,080 ms in the name.
    // The first 13 frames are decoded now, and finish adds the 13 held back.
    appendUnifiedSilence(*engine, 33'280);
    engine->processBufferedAudio();
    EXPECT_EQ(engine->accumulatedTokenIds(), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(engine->finish(), unifiedWords(1, 26));
}

TEST(StreamingUnifiedAsrManagerTest, ResetWaitsForTheWindowInFlight) {
    auto engine = loadedUnifiedEngine();
    std::atomic<bool> done{false};
    std::thread resetter([&] {
        while (!done) {
            // Resets land at arbitrary points between and during the calls below, so nothing is
            // asserted until this thread has been joined.
            engine->reset();
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 20; ++i) {
        // 6,400 samples are more than the 5,120 of a first window, so even right after a reset one
        // append is enough to make the engine decode, unless another reset comes in between.
        appendUnifiedSilence(*engine, 6'400);
        engine->processBufferedAudio();
    }
    done = true;
    resetter.join();
    // Whatever the interleaving, a stream after a reset starts at 0 s with contiguous frames.
    engine->reset();
    appendUnifiedSilence(*engine, 10'240);
    engine->processBufferedAudio();
    const auto timings = engine->consumeTokenTimings();
    // 10,240 samples complete windows at 5,120, 7,680 and 10,240, each giving two frames.
    ASSERT_EQ(timings.size(), 6u);
    EXPECT_DOUBLE_EQ(timings.front().startTime, 0.0);
}

TEST(StreamingUnifiedAsrManagerTest, NegativeEncoderLengthFailsTheWindow) {
    // The set's fp16 320 ms encoder reports -1 valid frames.
    StreamingUnifiedAsrManager engine(std::nullopt, UnifiedConfig::standard(2, 2), UnifiedEncoderPrecision::fp16);
    engine.loadModelsFrom(tvtest::fixturePath("asr/unified/parakeet"));
    // More than a first window, so the encoder really runs and the failure comes from its answer,
    // not from missing audio.
    appendUnifiedSilence(engine, 8'000);
    try {
        engine.processBufferedAudio();
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        EXPECT_NE(std::string(error.what()).find("Unified encoder failed to produce output"), std::string::npos);
    }
    // The failed window must leave no tokens behind.
    EXPECT_TRUE(engine.accumulatedTokenIds().empty());
}

TEST(StreamingUnifiedAsrManagerTest, MultilingualEncoderReceivesTheLanguagePrompt) {
    struct Row {
        NemotronUnifiedLanguage language;
        std::int64_t prompt;
    };
    // Each row builds its own engine, because the language is part of the configuration. Two
    // languages with different prompts show that the value reaches the encoder and isn't a
    // constant.
    for (const Row& row : {Row{NemotronUnifiedLanguage::automatic, 127}, Row{NemotronUnifiedLanguage::de, 9}}) {
        const UnifiedConfig config(70, 2, 2, 16000, 1280, 128, 2, 640, std::nullopt, 10, true,
                                   UnifiedModelFamily::nemotronMultilingual(row.language));
        StreamingUnifiedAsrManager engine(std::nullopt, config, UnifiedEncoderPrecision::int8);
        engine.loadModelsFrom(tvtest::fixturePath("asr/unified/nemotron"));
        appendUnifiedSilence(engine, 10'000);
        // The fixture encoder answers the prompt on every frame; the joint gives it once.
        EXPECT_EQ(engine.finish(), "p" + std::to_string(row.prompt));
        // The 10,000 samples span several windows, so a single token also shows that the decoder's
        // last token carries over from one window to the next.
        EXPECT_EQ(engine.accumulatedTokenIds(), (std::vector<std::int64_t>{row.prompt}));
    }
    StreamingUnifiedAsrManager automatic(
        std::nullopt,
        UnifiedConfig(70, 2, 2, 16000, 1280, 128, 2, 640, std::nullopt, 10, true,
                      UnifiedModelFamily::nemotronMultilingual(NemotronUnifiedLanguage::automatic)),
        UnifiedEncoderPrecision::int8);
    // The display name comes from the configuration alone; this engine never loads a model.
    EXPECT_EQ(automatic.displayName(), "Nemotron Unified ASR 0.6B (auto) (320ms)");
}

}  // namespace
}  // namespace ombrisonic
